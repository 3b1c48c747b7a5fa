// Set-up of the stream loader, the stream cache with its synchronous getters, and the fetches that
// load files on the loader's worker for script commands.
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

#include <array>
#include <exception>
#include <new>
#include <cerrno>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <nlohmann/json.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Fs.h"
#include "Platform/Os.h"

namespace zav {

namespace {

constexpr const wchar_t* kWriteCheckFile = L"zav_write_check.png";
constexpr std::string_view kWriteCheckBytes = "test string";

std::wstring ErrorText(int error)
{
    return NHelper::s2ws(std::error_code(error != 0 ? error : EIO, std::generic_category()).message());
}

// 0 when a file can be made and written in the folder, else why not (an errno). The probe is an
// unnamed file where the file system makes them, so two players starting in one folder never meet
// over it; elsewhere a name of this process's own. Nothing is left behind either way, and a probe
// someone else removed is no failure. Only whether files can be made there: it is not synced.
int ProbeWrite(const std::string& folder)
{
    const auto writeAll = [](int fd) {
        const ssize_t written = ::write(fd, kWriteCheckBytes.data(), kWriteCheckBytes.size());
        return written == static_cast<ssize_t>(kWriteCheckBytes.size()) ? 0 : (written < 0 ? errno : ENOSPC);
    };
    const int unnamed = Fs::Open(folder, "", O_TMPFILE | O_WRONLY, 0600);
    if (unnamed >= 0) {
        const int error = writeAll(unnamed);
        ::close(unnamed);
        return error;
    }
    // Only a file system (or kernel) without unnamed files gets the named probe.
    const int refusal = Fs::LastError();
    if (refusal != EOPNOTSUPP && refusal != EISDIR && refusal != EINVAL)
        return refusal;
    std::random_device random;
    const std::string name = fmt::format("zav_write_check.{}.{:08x}.png", static_cast<long>(::getpid()), random());
    const int fd = Fs::Open(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Fs::LastError();
    const int error = writeAll(fd);
    ::close(fd);
    if (!Fs::Remove(folder, name) && Fs::LastError() != ENOENT && error == 0)
        return Fs::LastError();
    return error;
}

// The one line a write folder that cannot be used gives: the folder, what failed and the system's
// reason; for the game folder refused as such, also the setting that gives each player a folder.
std::wstring WriteFolderProblem(const std::wstring& folder, bool gameFolder, const std::wstring& what, int error)
{
    const bool refused = error == EACCES || error == EPERM || error == EROFS;
    std::wstring text = fmt::format(L"the {} '{}' cannot be written: {}{}", gameFolder && refused ? L"game folder" :
                                    L"write folder", folder, what, ErrorText(error));
    if (gameFolder && refused)
        text += L"; a game installed where its players cannot write needs writeDirectoryType=\"1\" and a "
                L"sysProjectFolder name in its settings, so that each player writes into a folder of their own";
    return text;
}

std::wstring WithSeparator(const std::wstring& directory)
{
    if (directory.empty() || directory.back() == L'/' || directory.back() == L'\\')
        return directory;
    return directory + L'/';
}

}  // namespace

struct CStreamLoadMgr::FetchJob {
    StreamLifetime lifetime;
    GetPath where;
    NFilepath filepath;
    std::function<void()> callback;
};

CStreamLoadMgr::CStreamLoadMgr(uint8_t threadCount) : _concurrent_queue("CStreamLoadMgr", threadCount) {}

CStreamLoadMgr::~CStreamLoadMgr() { _concurrent_queue.Finish_Immediate(); }

bool CStreamLoadMgr::Init(const std::wstring& readDirectory, const std::wstring& writeDirectory)
{
    if (!readDirectory.empty()) {
        if (!_read_directory.empty()) {
            CHECK(_read_directory.empty());
            return false;
        }
        _read_directory = WithSeparator(readDirectory);
    }
    const std::wstring& directory_read = GetReadDirectory();
    if (directory_read.empty()) {
        CHECK(!directory_read.empty());
        return false;
    }
    if (!writeDirectory.empty()) {
        if (!_write_directory.empty()) {
            CHECK(_write_directory.empty());
            return false;
        }
        _write_directory = WithSeparator(writeDirectory);
    }
    _init_problem.clear();
    const std::wstring& directory_write = GetWriteDirectory();
    if (!_write_directory_problem.empty()) {
        _init_problem = _write_directory_problem;
        return false;
    }
    const std::string writeFolder = NHelper::ws2s(directory_write);
    const bool gameFolder = directory_write == directory_read;
    // A crash from here on leaves its report beside the log and the saves.
    Os::SetCrashReportFolder(writeFolder);

    DetectDataLayout();
    // Loaded once, before any fetch job can look at it; lookups only read it afterwards.
    if (data_layout == DataLayout::scrambled_files)
        load_encrypted_paths();

    for (const char* folder : {"SaveData/", "Screenshots/", "Config/", "Mod/"}) {
        if (!Fs::MakeFolders(writeFolder, folder)) {
            // The engine goes on without it: each file there is refused as it is named.
            if (Fs::LastFailure() == Fs::Failure::outside) {
                ZAV_LOG_ERROR(L"'{}' leads outside the write folder; refused", NHelper::s2ws(folder));
                continue;
            }
            _init_problem = WriteFolderProblem(directory_write, gameFolder,
                                               fmt::format(L"its folder '{}' cannot be made: ", NHelper::s2ws(folder)),
                                               Fs::LastError());
            return false;
        }
    }

    if (const int error = ProbeWrite(writeFolder); error != 0) {
        _init_problem = WriteFolderProblem(directory_write, gameFolder, L"", error);
        return false;
    }
    ZAV_LOG(L"CStreamLoadMgr::Init complete. write success at: {}", kWriteCheckFile);
    return true;
}

// ---- Stream cache ----

std::shared_ptr<NStream> CStreamLoadMgr::cache_stream_immediate(StreamLifetime lifetime,
                                                                std::shared_ptr<NStream> stream,
                                                                const NFilepath& filepath, bool overwrite)
{
    std::lock_guard<std::recursive_mutex> lock(_stream_cache_mutex);
    const std::wstring& key = filepath.GetFilepathFromTop();
    if (overwrite) {
        _stream_cache.insert_or_assign(key, CacheEntry{stream, lifetime});
        return stream;
    }
    if (auto found = _stream_cache.find(key); found != _stream_cache.end())
        return found->second.stream;
    auto res = _stream_cache.emplace(key, CacheEntry{stream, lifetime});
    CHECK(res.second);
    return stream;
}

std::shared_ptr<NStream> CStreamLoadMgr::get_stream_from_cache(const NFilepath& filepath)
{
    std::lock_guard<std::recursive_mutex> lock(_stream_cache_mutex);
    auto found = _stream_cache.find(filepath.GetFilepathFromTop());
    return found == _stream_cache.end() ? nullptr : found->second.stream;
}

std::shared_ptr<NStream> CStreamLoadMgr::get_stream_createIfNone(const NFilepath& filepath, StreamLifetime lifetime,
                                                                 GetPath where)
{
    // A refusal seen after this call is this call's.
    ClearLoadRefusal();
    if (filepath.GetFilepathFromTop().empty() || !IsContainedPath(filepath))
        return nullptr;
    const bool bypassed = IsStreamCacheBypassed(filepath.GetFilepathFromTop());
    if (!bypassed) {
        if (auto cached = get_stream_from_cache(filepath))
            return cached;
    }
    auto stream = load_stream(filepath, where);
    if (!stream)
        return nullptr;
    if (lifetime == StreamLifetime::dont_cache)
        return stream;
    return cache_stream_immediate(lifetime, std::move(stream), filepath, bypassed);
}

std::shared_ptr<NStream> CStreamLoadMgr::get_stream_overwriteIfExists(const NFilepath& filepath,
                                                                      StreamLifetime lifetime, GetPath where,
                                                                      bool log)
{
    // A refusal seen after this call is this call's.
    ClearLoadRefusal();
    if (filepath.GetFilepathFromTop().empty() || !IsContainedPath(filepath))
        return nullptr;
    auto stream = load_stream(filepath, where);
    if (!stream) {
        if (log)
            ZAV_LOG_ERROR(L"[CStreamLoadMgr::get_stream_overwriteIfExists] FAILED. filepath:{}",
                          filepath.GetFilepathFromTop());
        return nullptr;
    }
    return cache_stream_immediate(lifetime, std::move(stream), filepath, true);
}

std::shared_ptr<NStream> CStreamLoadMgr::get_stream_reloaded(const NFilepath& filepath, StreamLifetime lifetime,
                                                             GetPath where)
{
    if (filepath.GetFilepathFromTop().empty() || !IsContainedPath(filepath))
        return nullptr;
    auto stream = load_stream(filepath, where);
    if (!stream)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(_stream_cache_mutex);
    if (auto found = _stream_cache.find(filepath.GetFilepathFromTop()); found != _stream_cache.end()) {
        const std::shared_ptr<NStream>& cached = found->second.stream;
        if (cached && cached->GetData() == stream->GetData() && cached->GetSource() == stream->GetSource()) {
            found->second.lifetime = lifetime;
            return cached;
        }
    }
    return cache_stream_immediate(lifetime, std::move(stream), filepath, true);
}

void CStreamLoadMgr::ReleaseUnused(bool force)
{
    std::lock_guard<std::recursive_mutex> cacheLock(_stream_cache_mutex);
    std::lock_guard<std::mutex> loaderLock(_loader_mutex);
    _failed_paths.clear();
    for (auto it = _stream_cache.begin(); it != _stream_cache.end();) {
        const bool heldElsewhere = it->second.stream.use_count() > 1;
        const bool kept = heldElsewhere || (!force && it->second.lifetime == StreamLifetime::infinite);
        it = kept ? std::next(it) : _stream_cache.erase(it);
    }
}

uint64_t CStreamLoadMgr::GetMemoryUsage()
{
    std::lock_guard<std::recursive_mutex> lock(_stream_cache_mutex);
    uint64_t total = 0;
    for (const auto& [key, entry] : _stream_cache)
        if (entry.stream)
            total += entry.stream->GetData().size();
    return total;
}

bool CStreamLoadMgr::IsStreamCacheBypassed(const std::wstring& filepathText)
{
    // Saves, settings and other non-asset files are read from disk every time.
    if (GetResourceTopFolder(filepathText).empty())
        return true;
    const auto& vars = CoreHelper::CoreVars();
    if (vars.app_type.load() == 1 || vars.gameplaymode.load())
        return false;
    // An editing host picks up edits to an asset nobody holds any more.
    const auto cached = get_stream_from_cache(NFilepath(filepathText));
    if (!cached)
        return false;
    // The cache's reference and the one just taken: nobody else holds it.
    return cached.use_count() <= 2;
}

void CStreamLoadMgr::DumpStreamContent()
{
    std::lock_guard<std::recursive_mutex> lock(_stream_cache_mutex);
    if (_stream_cache.empty()) {
        ZAV_LOG(L"[NStream::content] empty");
        return;
    }
    for (const auto& [key, entry] : _stream_cache)
        ZAV_LOG(L"[NStream::content] name:'{}' use_count:{}", key, entry.stream.use_count());
}

// ---- Fetches ----

namespace {

// The note of a load that ended with an exception: the load's own error, never the queue's.
std::wstring ThrownNote(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return L": there was not memory enough to read it";
    } catch (const std::exception& e) {
        return L": it could not be read: " + NHelper::s2ws(e.what());
    } catch (...) {
        return L": it could not be read";
    }
}

}  // namespace

CStreamLoadMgr::TriggerResult CStreamLoadMgr::TriggerFetchResource_IfNeeded(const NFilepath& filepath,
                                                                            std::function<void()>&& callback,
                                                                            StreamLifetime lifetime, GetPath where)
{
    if (!CoreHelper::SysVars_Exists())
        return TriggerResult::failed;
    const std::wstring& text = filepath.GetFilepathFromTop();
    if (text.empty())
        return TriggerResult::ready;
    if (IsStreamCacheBypassed(text.front() == L'/' ? text.substr(1) : text))
        return TriggerResult::not_needed;
    if (!IsContainedPath(filepath))
        return TriggerResult::failed;

    if (!CoreHelper::CoreVars().gameplaymode.load()) {
        {
            std::lock_guard<std::mutex> lock(_loader_mutex);
            _failed_paths.clear();
            _loading_paths.clear();
        }
        if (auto stream = load_stream(filepath, where)) {
            cache_stream_immediate(lifetime, std::move(stream), filepath, false);
            if (callback)
                callback();
            return TriggerResult::ready;
        }
        ZAV_LOG_ERROR(L"failed to load: '{}'{}", text, FailureNote(filepath, where));
        return TriggerResult::failed;
    }

    {
        std::lock_guard<std::mutex> lock(_loader_mutex);
        if (const auto failed = _failed_paths.find(text); failed != _failed_paths.end()) {
            ZAV_LOG_ERROR(L"failed to load: '{}'{}", text, failed->second);
            return TriggerResult::failed;
        }
        if (_loading_paths.count(text))
            return TriggerResult::pending;
    }

    auto job = std::make_shared<FetchJob>(FetchJob{lifetime, where, filepath, {}});
    if (get_stream_from_cache(filepath)) {
        if (!callback)
            return TriggerResult::ready;
        job->callback = std::move(callback);
        std::function<void()> run = [job] { job->callback(); };
        if (_concurrent_queue.PushJob(std::move(run)))
            return TriggerResult::ready;
        callback = std::move(job->callback);
        return TriggerResult::not_needed;
    }

    if (!_concurrent_queue.Is_Processing()) {
        CHECK(_concurrent_queue.Is_Processing());
        return TriggerResult::not_needed;
    }
    {
        std::lock_guard<std::mutex> lock(_loader_mutex);
        if (!_loading_paths.insert(text).second)
            return TriggerResult::pending;
    }
    job->callback = std::move(callback);
    std::function<void()> run = [this, job] {
        const std::wstring& path = job->filepath.GetFilepathFromTop();
        // Whatever ends this load, an exception included, is this load's failure: the path stops
        // loading and its command gets the one error.
        std::optional<std::wstring> failure;
        try {
            if (get_stream_from_cache(job->filepath)) {
                if (job->callback)
                    job->callback();
            } else if (auto stream = load_stream(job->filepath, job->where)) {
                ZAV_LOG(L"[TriggerFetchResource_IfNeeded] success. filepath: '{}'", path);
                cache_stream_immediate(job->lifetime, std::move(stream), job->filepath, false);
                if (job->callback)
                    job->callback();
            } else {
                failure = FailureNote(job->filepath, job->where);
            }
        } catch (...) {
            failure = ThrownNote(std::current_exception());
            // What was made of it is not kept half made.
            std::lock_guard<std::recursive_mutex> lock(_stream_cache_mutex);
            _stream_cache.erase(path);
        }
        if (failure) {
            std::lock_guard<std::mutex> lock(_loader_mutex);
            _failed_paths.insert_or_assign(path, std::move(*failure));
            // Not an error here: the command asks again on the core thread and gets the one error,
            // which names its script line.
            ZAV_LOG(L"[TriggerFetchResource_IfNeeded] FAILED. filepath:'{}'", path);
        }
        // Last, so an idle loader means every fetched stream is cached and every callback returned.
        std::lock_guard<std::mutex> lock(_loader_mutex);
        _loading_paths.erase(path);
    };
    if (_concurrent_queue.PushJob(std::move(run)))
        return TriggerResult::pending;
    // Refused after all (the queue stopped meanwhile): untrack the path so the loader can go idle.
    {
        std::lock_guard<std::mutex> lock(_loader_mutex);
        _loading_paths.erase(text);
    }
    callback = std::move(job->callback);
    return TriggerResult::not_needed;
}

std::optional<CommandResult> CStreamLoadMgr::TriggerFetchResources_IfNeeded(const std::vector<NFilepath>& filepaths,
                                                                            StreamLifetime lifetime, GetPath where)
{
    bool anyPending = false;
    for (const NFilepath& filepath : filepaths) {
        switch (TriggerFetchResource_IfNeeded(filepath, {}, lifetime, where)) {
        case TriggerResult::pending:
            anyPending = true;
            break;
        case TriggerResult::ready:
            break;
        case TriggerResult::not_needed:
            return std::nullopt;
        case TriggerResult::failed:
            return CommandResult::failure_error_handled;
        }
    }
    if (anyPending)
        return CommandResult::async_resource_loading;
    return std::nullopt;
}

std::optional<CommandResult> CStreamLoadMgr::CommandTriggerFetchResource_IfNeeded(const NFilepath& filepath,
                                                                                  StreamLifetime lifetime,
                                                                                  GetPath where)
{
    if (!Exists()) {
        CHECK(Exists());
        return CommandResult::failure_error_handled;
    }
    return TriggerResultToCommandResult(GetInstance().TriggerFetchResource_IfNeeded(filepath, {}, lifetime, where));
}

std::optional<CommandResult> CStreamLoadMgr::TriggerResultToCommandResult(TriggerResult result)
{
    switch (result) {
    case TriggerResult::ready:
    case TriggerResult::not_needed:
        return std::nullopt;
    case TriggerResult::pending:
        return CommandResult::async_resource_loading;
    case TriggerResult::failed:
        break;
    }
    return CommandResult::failure_error_handled;
}

bool CStreamLoadMgr::IsLoading()
{
    std::lock_guard<std::mutex> lock(_loader_mutex);
    return !_loading_paths.empty();
}

bool CStreamLoadMgr::IsIdle()
{
    std::lock_guard<std::mutex> lock(_loader_mutex);
    return _loading_paths.empty();
}

}  // namespace zav
