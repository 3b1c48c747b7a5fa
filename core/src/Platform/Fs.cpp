#include "Platform/Fs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zav::Fs {

namespace {

thread_local Failure t_failure = Failure::none;
thread_local int t_error = 0;
thread_local std::uint64_t t_fileSize = 0;

// Records why the call failed from errno; always false, so a failure path can return it.
bool Fail(int error)
{
    t_error = error;
    switch (error) {
    case EXDEV:
        t_failure = Failure::outside;
        break;
    case ENOENT:
    case ENOTDIR:
        t_failure = Failure::missing;
        break;
    default:
        t_failure = Failure::other;
        break;
    }
    return false;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : _fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return _fd; }
    explicit operator bool() const { return _fd >= 0; }
    int Release() { return std::exchange(_fd, -1); }

private:
    void Reset()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }
    int _fd;
};

// Opens path below the folder handle with the kernel keeping every step, links included, beneath
// it; /proc's magic links are never followed. glibc has no wrapper for openat2.
long Openat2Beneath(int folder, const char* name, int flags, mode_t mode)
{
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return ::syscall(SYS_openat2, folder, name, &how, sizeof how);
}

int KernelBeneath(int folder, const std::string& path, int flags, mode_t mode)
{
    const char* name = path.empty() ? "." : path.c_str();
    for (int attempt = 0;; ++attempt) {
        const long fd = Openat2Beneath(folder, name, flags, mode);
        if (fd >= 0)
            return static_cast<int>(fd);
        // EAGAIN: a rename elsewhere raced the lookup.
        if ((errno != EINTR && errno != EAGAIN) || attempt >= 16)
            return -1;
    }
}

// As many links as the kernel follows in one lookup before it answers ELOOP.
constexpr int kMaxLinks = 40;

// Appends the components of a path so that the first one is taken last.
void PushReversed(std::vector<std::string>& pending, std::string_view path)
{
    // A trailing slash asks for a folder: the last name is then a step into it, not the end.
    if (path.size() > 1 && path.back() == '/')
        pending.emplace_back(".");
    size_t end = path.size();
    while (end > 0) {
        const size_t slash = path.find_last_of('/', end - 1);
        const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > start)
            pending.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        end = slash;
    }
}

// The text of the link at folder/name ("" names the handle itself); nothing, errno set, when it is
// not a link or cannot be read.
std::optional<std::string> ReadLink(int folder, const std::string& name)
{
    char text[PATH_MAX + 1];
    const ssize_t size = ::readlinkat(folder, name.c_str(), text, sizeof text);
    if (size < 0)
        return std::nullopt;
    if (static_cast<size_t>(size) == sizeof text) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(text, static_cast<size_t>(size));
}

bool IsLink(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISLNK(info.st_mode);
}

// The same lookup as KernelBeneath where openat2 is refused: one openat of a single name per step,
// with O_NOFOLLOW, from the handle of the folder before it, so no step can leave through a link or
// "..". A link is read and its text walked in its place from the folder that holds it; an absolute
// one, or a ".." above the base, is refused with EXDEV, as openat2 refuses them. ".." goes back to
// the handle kept for the folder before, never through the file system's own "..".
int WalkBeneath(int base, const std::string& path, int flags, mode_t mode)
{
    std::vector<Descriptor> folders;  // entered below the base, the innermost last
    const auto current = [&]() { return folders.empty() ? base : folders.back().Get(); };
    std::vector<std::string> pending;
    PushReversed(pending, path);
    const bool followLast = (flags & O_NOFOLLOW) == 0;
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            if (folders.empty()) {
                errno = EXDEV;
                return -1;
            }
            folders.pop_back();
            continue;
        }
        const bool last = pending.empty();
        const int fd = last ? ::openat(current(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                            : ::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        std::optional<std::string> target;
        if (fd >= 0) {
            if (!last) {
                folders.emplace_back(fd);
                continue;
            }
            // O_PATH opens a link itself: read that very link.
            if (!followLast || (flags & O_PATH) == 0 || !IsLink(fd))
                return fd;
            const Descriptor link(fd);
            target = ReadLink(fd, std::string());
            if (!target)
                return -1;
        } else {
            // A link answers ELOOP to O_NOFOLLOW, or ENOTDIR where a folder is asked for.
            const int error = errno;
            if ((error != ELOOP && error != ENOTDIR) || (last && !followLast))
                return -1;
            target = ReadLink(current(), name);
            if (!target) {
                errno = error;
                return -1;
            }
        }
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return -1;
        }
        if (target->empty()) {
            errno = ENOENT;
            return -1;
        }
        if (target->front() == '/') {
            errno = EXDEV;
            return -1;
        }
        PushReversed(pending, *target);
    }
    // The path ends on the base or on a folder it went back to.
    return ::openat(current(), ".", flags | O_CLOEXEC, mode);
}

// Whether openat2 may be used, asked once: where the kernel lacks it, a sandbox refuses it or a
// tool does not know it (valgrind), every path is walked instead.
int ProbeOpenat2()
{
    for (int attempt = 0;; ++attempt) {
        const long fd = Openat2Beneath(AT_FDCWD, ".", O_PATH | O_DIRECTORY, 0);
        if (fd >= 0) {
            ::close(static_cast<int>(fd));
            return 0;
        }
        if ((errno != EINTR && errno != EAGAIN) || attempt >= 16)
            return errno;
    }
}

int Openat2Refused()
{
    static const int refusal = ProbeOpenat2();
    return refusal;
}

std::atomic<bool> s_forceWalk{false};

// The one way in for every lookup beneath a base.
int OpenBeneath(int folder, const std::string& path, int flags, mode_t mode = 0)
{
    if (PathLookup() == Lookup::walk)
        return WalkBeneath(folder, path, flags, mode);
    return KernelBeneath(folder, path, flags, mode);
}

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

// The folder part and the last component of a relative path ("" for the base).
std::pair<std::string, std::string> SplitLast(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// The base as a folder path to join onto ("" stays "": the working folder).
std::string BaseFolder(std::string_view base)
{
    std::string folder(base);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The base folder, opened once per call: every lookup below starts from this handle.
struct Root {
    std::string folder;
    Descriptor fd;

    // The full path of a relative one, for messages, entries and the listing cache's keys.
    std::string Full(const std::string& relative) const
    {
        if (relative.empty())
            return folder.empty() ? std::string(1, '.') : folder;
        return Join(folder, relative);
    }
    // Whether the entry itself is there (a last link not followed).
    bool Holds(const std::string& relative) const
    {
        Descriptor entry(OpenBeneath(fd.Get(), relative, O_PATH | O_NOFOLLOW));
        return static_cast<bool>(entry);
    }
};

std::optional<Root> OpenRoot(std::string_view base)
{
    Root root{BaseFolder(base), Descriptor()};
    root.fd = Descriptor(::open(root.folder.empty() ? "." : root.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.fd) {
        Fail(errno);
        return std::nullopt;
    }
    return root;
}

// The held folder as a root of its own: a second descriptor of the same folder.
std::optional<Root> OpenRoot(const HeldFolder& held)
{
    Root root{BaseFolder(held.name), Descriptor(::fcntl(held.fd, F_DUPFD_CLOEXEC, 0))};
    if (!root.fd) {
        Fail(errno);
        return std::nullopt;
    }
    return root;
}

// Names in one folder by their folded form; a set keeps the choice among case variants stable.
using Listing = std::unordered_map<std::string, std::set<std::string>>;

class ListingCache {
public:
    // The real name in the folder whose folded form matches the component's, or nothing. A miss, or a
    // hit that is gone from disk, lists the folder again once.
    std::optional<std::string> FindFolded(const Root& root, const std::string& folder, std::string_view component)
    {
        const std::string folded = FoldAsciiUpper(component);
        const std::string key = root.Full(folder);
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _listings.find(key);
        bool fresh = false;
        if (it == _listings.end()) {
            it = _listings.insert_or_assign(key, List(root, folder)).first;
            fresh = true;
        }
        for (;;) {
            if (auto found = Pick(it->second, folded, root, folder))
                return found;
            if (fresh)
                return std::nullopt;
            it->second = List(root, folder);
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
    static Listing List(const Root& root, const std::string& folder)
    {
        Listing listing;
        const int fd = OpenBeneath(root.fd.Get(), folder, O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return listing;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return listing;
        }
        while (dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            listing[FoldAsciiUpper(name)].insert(std::string(name));
        }
        ::closedir(dir);
        return listing;
    }

    static std::optional<std::string> Pick(const Listing& listing, const std::string& folded, const Root& root,
                                           const std::string& folder)
    {
        auto names = listing.find(folded);
        if (names == listing.end())
            return std::nullopt;
        for (const std::string& name : names->second)
            if (root.Holds(Join(folder, name)))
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

void NoteCreated(const Root& root, const std::string& relative)
{
    const auto [folder, name] = SplitLast(relative);
    Cache().NoteCreated(root.Full(folder), name);
}

void NoteRemoved(const Root& root, const std::string& relative)
{
    const auto [folder, name] = SplitLast(relative);
    Cache().NoteRemoved(root.Full(folder), name);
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

// The real relative path of a contained one below the root.
std::string ResolveContained(const Root& root, std::string_view cleaned)
{
    std::string current;
    const auto parts = Components(cleaned);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string exact = Join(current, parts[i]);
        if (root.Holds(exact)) {
            current = exact;
            continue;
        }
        // Only a missing name is looked up folded; past a link that leads out nothing is listed.
        if (errno == ENOENT) {
            if (auto real = Cache().FindFolded(root, current, parts[i])) {
                current = Join(current, *real);
                continue;
            }
        }
        // Nothing further down can be found: keep the rest as given.
        for (size_t j = i; j < parts.size(); ++j)
            current = Join(current, parts[j]);
        break;
    }
    return current;
}

// The root and the real relative path for a call; nothing (failure recorded) when the path leaves
// the base or the base cannot be opened.
template <typename Base>
std::optional<std::pair<Root, std::string>> Locate(const Base& base, std::string_view relative)
{
    t_failure = Failure::none;
    t_error = 0;
    auto cleaned = Contain(relative);
    if (!cleaned) {
        Fail(EXDEV);
        return std::nullopt;
    }
    std::optional<Root> root = OpenRoot(base);
    if (!root)
        return std::nullopt;
    std::string real = ResolveContained(*root, *cleaned);
    return std::pair<Root, std::string>(std::move(*root), std::move(real));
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

// Whether the regular file in the folder (not a link) holds exactly these bytes.
bool HoldsExactly(int folder, const std::string& name, const struct stat& info, std::string_view data)
{
    if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) != data.size())
        return false;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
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

void SyncFolder(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The folder of a relative path opened beneath the root, and the entry's name in it.
struct Parent {
    Descriptor folder;
    std::string name;
};

std::optional<Parent> OpenParent(const Root& root, const std::string& relative)
{
    auto [folder, name] = SplitLast(relative);
    Parent parent{Descriptor(OpenBeneath(root.fd.Get(), folder, O_PATH | O_DIRECTORY)), std::move(name)};
    if (!parent.folder) {
        Fail(errno);
        return std::nullopt;
    }
    return parent;
}

bool WalkFolder(Descriptor folderFd, const std::string& folder, const std::string& relative,
                const std::function<bool(const Entry&)>& visit, bool recurse, bool& complete)
{
    DIR* dir = ::fdopendir(folderFd.Get());
    if (!dir) {
        complete = false;
        return true;
    }
    folderFd.Release();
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
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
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
    bool finished = true;
    for (const Entry& entry : entries) {
        if (!visit(entry)) {
            finished = false;
            break;
        }
        if (!recurse || entry.kind != EntryKind::folder)
            continue;
        const std::string name = entry.path.substr(entry.path.find_last_of('/') + 1);
        // A real folder, not a link put in its place since it was listed.
        Descriptor sub(::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sub) {
            if (errno != ENOENT)
                complete = false;
            continue;
        }
        if (!WalkFolder(std::move(sub), entry.path, entry.relative, visit, recurse, complete)) {
            finished = false;
            break;
        }
    }
    ::closedir(dir);
    return finished;
}

}  // namespace

Failure LastFailure() { return t_failure; }

std::uint64_t LastFileSize() { return t_fileSize; }

Lookup PathLookup()
{
    return s_forceWalk.load(std::memory_order_relaxed) || Openat2Refused() != 0 ? Lookup::walk : Lookup::openat2;
}

std::string DescribePathLookup()
{
    if (const int refusal = Openat2Refused()) {
        const char* name = ::strerrorname_np(refusal);
        return "openat2 is refused (" + (name ? std::string(name) : std::to_string(refusal)) +
               "): paths are opened one component at a time beneath their folder";
    }
    if (PathLookup() == Lookup::walk)
        return "paths are opened one component at a time beneath their folder (openat2 set aside)";
    return "paths are opened with openat2, kept beneath their folder by the kernel";
}

void ForceWalk(bool walk) { s_forceWalk.store(walk, std::memory_order_relaxed); }

int LastError() { return t_error; }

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
    std::optional<Root> root = OpenRoot(base);
    if (!root) {
        // No base to look in: the name stays as given.
        const std::string folder = BaseFolder(base);
        if (cleaned->empty())
            return folder.empty() ? std::string(1, '.') : folder;
        return Join(folder, *cleaned);
    }
    return root->Full(ResolveContained(*root, *cleaned));
}

namespace {

template <typename Base>
int OpenFrom(const Base& base, std::string_view relative, int flags, mode_t mode)
{
    auto located = Locate(base, relative);
    if (!located)
        return -1;
    const auto& [root, real] = *located;
    const int fd = OpenBeneath(root.fd.Get(), real, flags, mode);
    if (fd < 0) {
        Fail(errno);
        return -1;
    }
    if ((flags & O_CREAT) != 0 && !real.empty())
        NoteCreated(root, real);
    return fd;
}

template <typename Base>
bool RemoveFrom(const Base& base, std::string_view relative)
{
    auto located = Locate(base, relative);
    if (!located)
        return false;
    const auto& [root, real] = *located;
    if (real.empty())
        return Fail(EBUSY);
    std::optional<Parent> parent = OpenParent(root, real);
    if (!parent)
        return false;
    if (::unlinkat(parent->folder.Get(), parent->name.c_str(), 0) != 0 &&
        (errno != EISDIR || ::unlinkat(parent->folder.Get(), parent->name.c_str(), AT_REMOVEDIR) != 0))
        return Fail(errno);
    NoteRemoved(root, real);
    return true;
}

template <typename Base>
bool RenameFrom(const Base& base, std::string_view from, std::string_view to)
{
    auto source = Locate(base, from);
    if (!source)
        return false;
    const auto& [root, real] = *source;
    auto cleanedTo = Contain(to);
    if (!cleanedTo)
        return Fail(EXDEV);
    const std::string target = ResolveContained(root, *cleanedTo);
    if (real.empty() || target.empty())
        return Fail(EBUSY);
    std::optional<Parent> fromParent = OpenParent(root, real);
    if (!fromParent)
        return false;
    std::optional<Parent> toParent = OpenParent(root, target);
    if (!toParent)
        return false;
    if (::renameat(fromParent->folder.Get(), fromParent->name.c_str(), toParent->folder.Get(),
                   toParent->name.c_str()) != 0)
        return Fail(errno);
    NoteRemoved(root, real);
    NoteCreated(root, target);
    return true;
}

}  // namespace

int Open(std::string_view base, std::string_view relative, int flags, mode_t mode)
{
    return OpenFrom(base, relative, flags, mode);
}

int Open(const HeldFolder& base, std::string_view relative, int flags, mode_t mode)
{
    return OpenFrom(base, relative, flags, mode);
}

bool Exists(const HeldFolder& base, std::string_view relative)
{
    Descriptor fd(Open(base, relative, O_PATH));
    return static_cast<bool>(fd);
}

bool Exists(std::string_view base, std::string_view relative)
{
    Descriptor fd(Open(base, relative, O_PATH));
    return static_cast<bool>(fd);
}

bool IsFolder(std::string_view base, std::string_view relative)
{
    Descriptor fd(Open(base, relative, O_PATH | O_DIRECTORY));
    return static_cast<bool>(fd);
}

std::optional<std::string> ReadOpened(int fd, std::uint64_t maxBytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        t_error = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
        t_failure = Failure::not_a_file;
        return std::nullopt;
    }
    const auto tooLarge = [](std::uint64_t size) {
        t_error = EFBIG;
        t_failure = Failure::too_large;
        t_fileSize = size;
        return std::nullopt;
    };
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes)
        return tooLarge(size);
    std::string data;
    data.reserve(static_cast<size_t>(size));
    char buffer[65536];
    for (;;) {
        // One byte past the bound is asked for, so growth past it shows without reading more.
        const std::uint64_t left = maxBytes - data.size();
        const size_t ask = left < sizeof buffer ? static_cast<size_t>(left) + 1 : sizeof buffer;
        const ssize_t got = ::read(fd, buffer, ask);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return std::nullopt;
        }
        if (got == 0)
            break;
        data.append(buffer, static_cast<size_t>(got));
        if (data.size() > maxBytes)
            return tooLarge(data.size());
    }
    return data;
}

std::optional<std::string> ReadFile(std::string_view base, std::string_view relative, std::uint64_t maxBytes)
{
    // Non-blocking, so a pipe placed in the game folder cannot stall the open; files are unaffected.
    Descriptor fd(Open(base, relative, O_RDONLY | O_NONBLOCK));
    if (!fd)
        return std::nullopt;
    return ReadOpened(fd.Get(), maxBytes);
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
    Descriptor folder;
    std::string folderKey;  // the folder's full path, for the listing cache
    std::string name;
    std::string temp;
};

std::optional<StagedFile> Stage(std::string_view base, std::string_view relative, std::string_view data, unsigned mode)
{
    auto located = Locate(base, relative);
    if (!located)
        return std::nullopt;
    const auto& [root, real] = *located;
    if (real.empty()) {
        Fail(EISDIR);
        return std::nullopt;
    }
    std::optional<Parent> parent = OpenParent(root, real);
    if (!parent)
        return std::nullopt;
    StagedFile staged{std::move(parent->folder), root.Full(SplitLast(real).first), std::move(parent->name), {}};
    const int folder = staged.folder.Get();
    struct stat info {};
    const bool exists = ::fstatat(folder, staged.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        Fail(EISDIR);
        return std::nullopt;
    }
    // Writing the same bytes again would change nothing but cost two disk syncs.
    const bool modeAsAsked = mode == 0666 || (info.st_mode & 07777) == mode;
    if (exists && modeAsAsked && HoldsExactly(folder, staged.name, info, data))
        return staged;

    // A short fixed name, so a long target name cannot push it past the name limit.
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        staged.temp = std::string(kWriteTempPrefix) + std::to_string(::getpid()) + "_" +
                      std::to_string(s_tempCounter.fetch_add(1)) + ".tmp";
        fd = ::openat(folder, staged.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) {
            Fail(errno);
            return std::nullopt;
        }
    }
    if (fd < 0) {
        Fail(EEXIST);
        return std::nullopt;
    }
    const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlinkat(folder, staged.temp.c_str(), 0);
        Fail(writeError);
        return std::nullopt;
    }
    return staged;
}

void Discard(const StagedFile& staged)
{
    if (!staged.temp.empty())
        ::unlinkat(staged.folder.Get(), staged.temp.c_str(), 0);
}

bool Commit(const StagedFile& staged)
{
    if (staged.temp.empty())
        return true;
    const int folder = staged.folder.Get();
    if (::renameat(folder, staged.temp.c_str(), folder, staged.name.c_str()) != 0) {
        Fail(errno);
        Discard(staged);
        return false;
    }
    SyncFolder(folder);
    Cache().NoteCreated(staged.folderKey, staged.name);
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
                Discard(done);
            return i;
        }
        staged.push_back(std::move(*file));
    }
    // Every file is whole on disk now: the renames follow one another at once.
    for (size_t i = 0; i < staged.size(); ++i)
        if (!Commit(staged[i])) {
            for (size_t later = i + 1; later < staged.size(); ++later)
                Discard(staged[later]);
            return i;
        }
    return std::nullopt;
}

bool WriteScratchFile(std::string_view base, std::string_view relative, std::string_view data)
{
    auto cleaned = Contain(relative);
    if (!cleaned || cleaned->empty())
        return Fail(cleaned ? EISDIR : EXDEV);
    Descriptor fd(Open(base, *cleaned, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666));
    if (!fd)
        return false;
    const bool written = WriteAll(fd.Get(), data);
    const bool closed = ::close(fd.Release()) == 0;
    return written && closed;
}

bool Remove(std::string_view base, std::string_view relative) { return RemoveFrom(base, relative); }

bool Remove(const HeldFolder& base, std::string_view relative) { return RemoveFrom(base, relative); }

bool Rename(std::string_view base, std::string_view from, std::string_view to) { return RenameFrom(base, from, to); }

bool Rename(const HeldFolder& base, std::string_view from, std::string_view to) { return RenameFrom(base, from, to); }

bool MakeFolders(std::string_view base, std::string_view relative)
{
    auto located = Locate(base, "");
    if (!located)
        return false;
    const Root& root = located->first;
    auto cleaned = Contain(relative);
    if (!cleaned)
        return Fail(EXDEV);
    std::string current;
    for (std::string_view part : Components(*cleaned)) {
        std::string next = Join(current, part);
        Descriptor there(OpenBeneath(root.fd.Get(), next, O_PATH));
        // Kept at once: the listing's own lookups may leave errno changed even when they succeed.
        int error = there ? 0 : errno;
        if (error == ENOENT) {
            if (auto real = Cache().FindFolded(root, current, part)) {
                next = Join(current, *real);
                there = Descriptor(OpenBeneath(root.fd.Get(), next, O_PATH));
                error = there ? 0 : errno;
            }
        }
        if (there) {
            struct stat info {};
            if (::fstat(there.Get(), &info) != 0 || !S_ISDIR(info.st_mode))
                return Fail(ENOTDIR);
        } else if (error == ENOENT) {
            std::optional<Parent> parent = OpenParent(root, next);
            if (!parent)
                return false;
            if (::mkdirat(parent->folder.Get(), parent->name.c_str(), 0777) != 0 && errno != EEXIST)
                return Fail(errno);
            NoteCreated(root, next);
        } else {
            return Fail(error);
        }
        current = std::move(next);
    }
    Descriptor made(OpenBeneath(root.fd.Get(), current, O_PATH | O_DIRECTORY));
    return made ? true : Fail(errno);
}

namespace {

template <typename Base>
bool WalkFrom(const Base& base, std::string_view relative, const std::function<bool(const Entry&)>& visit,
              bool recurse)
{
    auto located = Locate(base, relative);
    if (!located)
        return false;
    const auto& [root, real] = *located;
    Descriptor folder(OpenBeneath(root.fd.Get(), real, O_RDONLY | O_DIRECTORY));
    if (!folder) {
        // A missing folder counts as empty; one that leads out, or cannot be opened, does not.
        const int error = errno;
        Fail(error);
        return error == ENOENT || error == ENOTDIR;
    }
    bool complete = true;
    const bool finished = WalkFolder(std::move(folder), root.Full(real), real, visit, recurse, complete);
    return finished && complete;
}

}  // namespace

bool Walk(std::string_view base, std::string_view relative, const std::function<bool(const Entry&)>& visit)
{
    return WalkFrom(base, relative, visit, true);
}

bool Walk(const HeldFolder& base, std::string_view relative, const std::function<bool(const Entry&)>& visit)
{
    return WalkFrom(base, relative, visit, true);
}

bool List(std::string_view base, std::string_view relative, const std::function<bool(const Entry&)>& visit)
{
    return WalkFrom(base, relative, visit, false);
}

void ClearListingCache() { Cache().Clear(); }

}  // namespace zav::Fs
