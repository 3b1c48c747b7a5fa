#include "Platform/Fs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::Fs {

namespace {

std::string FoldAsciiUpper(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::string Join(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

bool LstatExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The folder part and the last component of a joined path.
std::pair<std::string, std::string> SplitLast(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// Names in one folder by their folded form; a set keeps the choice among case variants stable.
using Listing = std::unordered_map<std::string, std::set<std::string>>;

class ListingCache {
public:
    // The real name in the folder whose folded form matches the component's, or nothing. A miss, or a
    // hit that is gone from disk, lists the folder again once.
    std::optional<std::string> FindFolded(const std::string& folder, std::string_view component)
    {
        const std::string folded = FoldAsciiUpper(component);
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _listings.find(folder);
        bool fresh = false;
        if (it == _listings.end()) {
            it = _listings.insert_or_assign(folder, List(folder)).first;
            fresh = true;
        }
        for (;;) {
            if (auto found = Pick(it->second, folded, folder))
                return found;
            if (fresh)
                return std::nullopt;
            it->second = List(folder);
            fresh = true;
        }
    }

    void NoteCreated(const std::string& folder, const std::string& name)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _listings.find(folder);
        if (it != _listings.end())
            it->second[FoldAsciiUpper(name)].insert(name);
    }

    void NoteRemoved(const std::string& folder, const std::string& name)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _listings.find(folder);
        if (it != _listings.end()) {
            auto names = it->second.find(FoldAsciiUpper(name));
            if (names != it->second.end()) {
                names->second.erase(name);
                if (names->second.empty())
                    it->second.erase(names);
            }
        }
        // The removed entry's own listing, and those below it, are stale now.
        const std::string removed = Join(folder, name);
        for (auto listing = _listings.begin(); listing != _listings.end();) {
            const std::string& key = listing->first;
            if (key == removed || (key.size() > removed.size() && key.compare(0, removed.size(), removed) == 0 &&
                                   key[removed.size()] == '/'))
                listing = _listings.erase(listing);
            else
                ++listing;
        }
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _listings.clear();
    }

private:
    static Listing List(const std::string& folder)
    {
        Listing listing;
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir)
            return listing;
        while (dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            listing[FoldAsciiUpper(name)].insert(std::string(name));
        }
        ::closedir(dir);
        return listing;
    }

    static std::optional<std::string> Pick(const Listing& listing, const std::string& folded,
                                           const std::string& folder)
    {
        auto names = listing.find(folded);
        if (names == listing.end())
            return std::nullopt;
        for (const std::string& name : names->second)
            if (LstatExists(Join(folder, name)))
                return name;
        return std::nullopt;
    }

    std::mutex _mutex;
    std::unordered_map<std::string, Listing> _listings;
};

ListingCache& Cache()
{
    static ListingCache cache;
    return cache;
}

std::vector<std::string_view> Components(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// The base as a folder path to join onto ("" stays "": the working folder).
std::string BaseFolder(std::string_view base)
{
    std::string folder(base);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The real path of a contained relative path.
std::string ResolveContained(std::string_view base, std::string_view cleaned)
{
    std::string current = BaseFolder(base);
    const auto parts = Components(cleaned);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string exact = Join(current, parts[i]);
        if (LstatExists(exact)) {
            current = exact;
            continue;
        }
        if (auto real = Cache().FindFolded(current, parts[i])) {
            current = Join(current, *real);
            continue;
        }
        // Nothing further down can exist: keep the rest as given.
        for (size_t j = i; j < parts.size(); ++j)
            current = Join(current, parts[j]);
        break;
    }
    if (current.empty())
        return std::string(1, '.');
    return current;
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::atomic<unsigned long> s_tempCounter{0};
// ".zav_write_<process>_<count>.tmp", beside the file written.
constexpr std::string_view kWriteTempPrefix = ".zav_write_";

// Whether the regular file at the path (not a link) holds exactly these bytes.
bool HoldsExactly(const std::string& path, const struct stat& info, std::string_view data)
{
    if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) != data.size())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    std::string held(data.size(), '\0');
    std::size_t got = 0;
    while (got < held.size()) {
        const ssize_t part = ::read(fd, held.data() + got, held.size() - got);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        got += static_cast<std::size_t>(part);
    }
    char extra = 0;
    const bool more = got == held.size() && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    return got == held.size() && !more && held == data;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WalkFolder(const std::string& folder, const std::string& relative,
                const std::function<bool(const Entry&)>& visit, bool recurse, bool& complete)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return true;  // counts as empty
    std::vector<Entry> entries;
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                complete = false;
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        Entry item{Join(folder, name), relative.empty() ? std::string(name) : Join(relative, name),
                   EntryKind::unknown};
        struct stat info {};
        if (::lstat(item.path.c_str(), &info) == 0) {
            if (S_ISLNK(info.st_mode))
                item.kind = EntryKind::link;
            else if (S_ISDIR(info.st_mode))
                item.kind = EntryKind::folder;
            else if (S_ISREG(info.st_mode))
                item.kind = EntryKind::file;
            else
                item.kind = EntryKind::other;
        }
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    for (const Entry& entry : entries) {
        if (!visit(entry))
            return false;
        if (recurse && entry.kind == EntryKind::folder &&
            !WalkFolder(entry.path, entry.relative, visit, recurse, complete))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> Contain(std::string_view relative)
{
    std::vector<std::string_view> kept;
    for (std::string_view part : Components(relative)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (kept.empty())
                return std::nullopt;
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string cleaned;
    for (std::string_view part : kept) {
        if (!cleaned.empty())
            cleaned += '/';
        cleaned += part;
    }
    return cleaned;
}

std::optional<std::string> Resolve(std::string_view base, std::string_view relative)
{
    auto cleaned = Contain(relative);
    if (!cleaned)
        return std::nullopt;
    return ResolveContained(base, *cleaned);
}

bool Exists(std::string_view base, std::string_view relative)
{
    auto path = Resolve(base, relative);
    struct stat info {};
    return path && ::stat(path->c_str(), &info) == 0;
}

bool IsFolder(std::string_view base, std::string_view relative)
{
    auto path = Resolve(base, relative);
    struct stat info {};
    return path && ::stat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> ReadFile(std::string_view base, std::string_view relative)
{
    auto path = Resolve(base, relative);
    if (!path)
        return std::nullopt;
    // Non-blocking, so a pipe placed in the game folder cannot stall the open; files are unaffected.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    data.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        data.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return data;
}

bool IsAbandonedWriteTemp(std::string_view name)
{
    if (!name.starts_with(kWriteTempPrefix) || !name.ends_with(".tmp"))
        return false;
    // The writing process's id comes first, then a count.
    const std::string_view rest = name.substr(kWriteTempPrefix.size());
    const size_t underscore = rest.find('_');
    if (underscore == 0 || underscore == std::string_view::npos || underscore > 9)
        return false;
    long pid = 0;
    for (const char c : rest.substr(0, underscore)) {
        if (c < '0' || c > '9')
            return false;
        pid = pid * 10 + (c - '0');
    }
    return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// A file written and synced beside its target, not yet renamed over it; empty temp when the target
// holds these bytes already.
struct StagedFile {
    std::string target;
    std::string temp;
    std::string folder;
    std::string name;
};

std::optional<StagedFile> Stage(std::string_view base, std::string_view relative, std::string_view data, unsigned mode)
{
    auto cleaned = Contain(relative);
    if (!cleaned || cleaned->empty())
        return std::nullopt;
    StagedFile staged;
    staged.target = ResolveContained(base, *cleaned);
    struct stat info {};
    const bool exists = ::lstat(staged.target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return std::nullopt;
    // Writing the same bytes again would change nothing but cost two disk syncs.
    const bool modeAsAsked = mode == 0666 || (info.st_mode & 07777) == mode;
    if (exists && modeAsAsked && HoldsExactly(staged.target, info, data))
        return staged;
    std::tie(staged.folder, staged.name) = SplitLast(staged.target);

    // A short fixed name, so a long target name cannot push it past the name limit.
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        staged.temp = Join(staged.folder, std::string(kWriteTempPrefix) + std::to_string(::getpid()) + "_" +
                                              std::to_string(s_tempCounter.fetch_add(1)) + ".tmp");
        fd = ::open(staged.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST)
            return std::nullopt;
    }
    if (fd < 0)
        return std::nullopt;
    const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(staged.temp.c_str());
        return std::nullopt;
    }
    return staged;
}

bool Commit(const StagedFile& staged)
{
    if (staged.temp.empty())
        return true;
    if (::rename(staged.temp.c_str(), staged.target.c_str()) != 0) {
        ::unlink(staged.temp.c_str());
        return false;
    }
    SyncFolder(staged.folder);
    Cache().NoteCreated(staged.folder, staged.name);
    return true;
}

}  // namespace

bool WriteFileAtomic(std::string_view base, std::string_view relative, std::string_view data, unsigned mode)
{
    const std::optional<StagedFile> staged = Stage(base, relative, data, mode);
    return staged && Commit(*staged);
}

std::optional<size_t> WriteFilesAtomic(std::string_view base, const std::vector<FileBytes>& files, unsigned mode)
{
    std::vector<StagedFile> staged;
    staged.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::optional<StagedFile> file = Stage(base, files[i].relative, files[i].data, mode);
        if (!file) {
            for (const StagedFile& done : staged)
                if (!done.temp.empty())
                    ::unlink(done.temp.c_str());
            return i;
        }
        staged.push_back(std::move(*file));
    }
    // Every file is whole on disk now: the renames follow one another at once.
    for (size_t i = 0; i < staged.size(); ++i)
        if (!Commit(staged[i])) {
            for (size_t later = i + 1; later < staged.size(); ++later)
                if (!staged[later].temp.empty())
                    ::unlink(staged[later].temp.c_str());
            return i;
        }
    return std::nullopt;
}

bool WriteScratchFile(std::string_view base, std::string_view relative, std::string_view data)
{
    auto cleaned = Contain(relative);
    if (!cleaned || cleaned->empty())
        return false;
    const std::string target = ResolveContained(base, *cleaned);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, data);
    const bool closed = ::close(fd) == 0;
    const auto [folder, name] = SplitLast(target);
    Cache().NoteCreated(folder, name);
    return written && closed;
}

bool Remove(std::string_view base, std::string_view relative)
{
    auto cleaned = Contain(relative);
    if (!cleaned || cleaned->empty())
        return false;
    const std::string target = ResolveContained(base, *cleaned);
    if (::remove(target.c_str()) != 0)
        return false;
    const auto [folder, name] = SplitLast(target);
    Cache().NoteRemoved(folder, name);
    return true;
}

bool MakeFolders(std::string_view base, std::string_view relative)
{
    auto cleaned = Contain(relative);
    if (!cleaned)
        return false;
    std::string current = BaseFolder(base);
    for (std::string_view part : Components(*cleaned)) {
        std::string next = Join(current, part);
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            if (auto real = Cache().FindFolded(current, part))
                next = Join(current, *real);
        }
        if (::stat(next.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return false;
        } else {
            if (::mkdir(next.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
            Cache().NoteCreated(current, std::string(part));
        }
        current = std::move(next);
    }
    struct stat info {};
    return ::stat(current.empty() ? "." : current.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

bool WalkFrom(std::string_view base, std::string_view relative, const std::function<bool(const Entry&)>& visit,
              bool recurse)
{
    auto cleaned = Contain(relative);
    if (!cleaned)
        return false;
    const std::string folder = ResolveContained(base, *cleaned);
    // The walked folder's own path below the base, in its real case.
    const std::string baseFolder = BaseFolder(base);
    std::string relativeReal;
    if (!cleaned->empty()) {
        const size_t skip = baseFolder.empty() ? 0 : baseFolder.size() + (baseFolder.back() == '/' ? 0 : 1);
        relativeReal = folder.substr(std::min(skip, folder.size()));
    }
    bool complete = true;
    const bool finished = WalkFolder(folder, relativeReal, visit, recurse, complete);
    return finished && complete;
}

}  // namespace

bool Walk(std::string_view base, std::string_view relative, const std::function<bool(const Entry&)>& visit)
{
    return WalkFrom(base, relative, visit, true);
}

bool List(std::string_view base, std::string_view relative, const std::function<bool(const Entry&)>& visit)
{
    return WalkFrom(base, relative, visit, false);
}

void ClearListingCache() { Cache().Clear(); }

}  // namespace zav::Fs
