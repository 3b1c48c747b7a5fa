// The one object through which the engine reads and writes game files: the read, data and write
// directories, the stream cache, synchronous loads, file operations and fetches on a loader worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Declared only: the full JSON header is parsed by the two sources that read the catalogue.
#include <nlohmann/json_fwd.hpp>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/90.Utility/ConcurrentJobQueue.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class NStream;

// How long the stream cache keeps a stream.
enum class StreamLifetime : int32_t {
    temporary = 0,   // dropped by ReleaseUnused once only the cache holds it
    infinite = 1,    // kept by an unforced ReleaseUnused
    dont_cache = 2,  // get_stream_createIfNone does not cache it; other ways cache it as temporary
};

// How the data directory stores its files.
enum class DataLayout : uint8_t { undetected = 0, vndat_archive = 1, scrambled_files = 2, loose_files = 3 };

class CStreamLoadMgr : public CoreUtility::Singleton<CStreamLoadMgr> {
public:
    // The base folder of a file operation.
    enum class GetPath : int32_t { read_dir = 0, data_dir = 1, write_dir = 2 };

    // The answer of a fetch trigger.
    enum class TriggerResult : int32_t {
        failed = 0,      // no engine state yet, the immediate load failed, or the fetch failed before
        pending = 1,     // a fetch job for the path is queued or running
        ready = 2,       // cached (or an empty path); a callback job may still be running
        not_needed = 3,  // the path bypasses the cache, or no job could be queued
    };

    struct CacheEntry {
        std::shared_ptr<NStream> stream;
        StreamLifetime lifetime = StreamLifetime::temporary;
    };

    // Starts the worker threads of the fetch queue at once (the program uses one).
    explicit CStreamLoadMgr(uint8_t threadCount = 1);
    // Drops the queued jobs and lets a running one end before any member goes away.
    virtual ~CStreamLoadMgr();
    CStreamLoadMgr(const CStreamLoadMgr&) = delete;
    CStreamLoadMgr& operator=(const CStreamLoadMgr&) = delete;

    // One file as a stream, from the overlays, the catalogue or the loose files; empty when missing.
    virtual std::shared_ptr<NStream> load_stream(const NFilepath& filepath, GetPath where);
    // The whole file, or empty bytes (missing, unreadable, empty, or a path leaving the base folder).
    // A file past maxBytes (without it: the bound of the path's reader, ReadBound) is not read.
    // A file that is there but refused sets this thread's LoadRefusal.
    virtual std::string read_string(const NFilepath& filepath, GetPath where,
                                     std::optional<std::uint64_t> maxBytes = std::nullopt);
    // Why the last load on this thread refused a file that is there ("it holds 42949672960 bytes,
    // past the 256 MiB a picture may be", "too many levels of links"); empty when none was.
    // Each load_stream starts it anew.
    static const std::wstring& LoadRefusal();
    static void ClearLoadRefusal();
    // What an error about a failed load of the path adds, after the path: ": " and the refusal of
    // the last load on this thread, ": the file is empty", or nothing. Logs nothing.
    std::wstring FailureNote(const NFilepath& filepath, GetPath where);
    // True when a file a load of the path reads is there but holds no bytes: the load gives nothing
    // for it as for a missing file, and the author is told which. Logs nothing.
    bool IsEmptyFile(const NFilepath& filepath, GetPath where);
    // Atomic: a temporary file in the same folder is synced and renamed over the target.
    // False for an undefined path, a path leaving the base folder, a missing folder or a failed write.
    // mode: the permission bits of a new file before the umask (kPrivateFile: the player's alone).
    virtual bool write_string(const NFilepath& filepath, GetPath where, std::string_view data, unsigned mode = 0666);
    // write_string for files that belong together: none is renamed over its target before all are
    // written and synced, so a failed write leaves every target as it was. The index of the file
    // that could not be written, or nothing. Any thread.
    std::optional<size_t> write_strings_together(const std::vector<std::pair<NFilepath, std::string_view>>& files,
                                                 GetPath where, unsigned mode = 0666);
    // Saves and the key that signs them: no other account on the machine reads them.
    static constexpr unsigned kPrivateFile = 0600;
    // Deletes a file or an empty folder.
    virtual bool remove(const NFilepath& filepath, GetPath where);
    // Deletes the plain files directly in the folder whose names `wanted` accepts (real names, UTF-8).
    // Links, sub-folders and whatever lies below them are never touched. False after a failed removal
    // or an incomplete listing.
    virtual bool remove_files_in_folder(const NFilepath& filepath, GetPath where,
                                        const std::function<bool(std::string_view name)>& wanted);

    // Settles the directories (empty texts: worked out from the program's folder and the settings),
    // detects the data layout, loads the catalogue, makes the write directory's folders and checks
    // that it can be written. False when it cannot be used: InitProblem then says why, in one line
    // for the player, and nothing else has said it.
    bool Init(const std::wstring& readDirectory, const std::wstring& writeDirectory);
    const std::wstring& InitProblem() const { return _init_problem; }

    // Each ends with a separator and is worked out once.
    const std::wstring& GetReadDirectory();
    // The read directory's "Data/" folder (in whatever case it exists on disk).
    const std::wstring& GetDataDirectory();
    // The game folder (the read directory), or the per-user folder when the settings'
    // writeDirectoryType asks for it in play mode. Empty when that folder cannot be made (Init
    // then fails with the reason).
    const std::wstring& GetWriteDirectory();
    // The folder text of a base folder; a value outside the three is a failed check and empty text.
    std::wstring get_filepath_prefix(GetPath where);
    // False, after one error naming the path, when the path climbs above its top folder with "..".
    // Every entry point checks this before any overlay or base folder is put in front of the path.
    static bool IsContainedPath(const NFilepath& filepath);

    // Stream cache. Keys are path texts as stored in NFilepath.
    std::shared_ptr<NStream> get_stream_from_cache(const NFilepath& filepath);
    std::shared_ptr<NStream> get_stream_createIfNone(const NFilepath& filepath,
                                                     StreamLifetime lifetime = StreamLifetime::temporary,
                                                     GetPath where = GetPath::data_dir);
    // Always loads from disk and replaces the cached copy; a failed load leaves the cache alone.
    std::shared_ptr<NStream> get_stream_overwriteIfExists(const NFilepath& filepath,
                                                          StreamLifetime lifetime = StreamLifetime::temporary,
                                                          GetPath where = GetPath::data_dir, bool log = true);
    // As get_stream_overwriteIfExists without its log, but a cached copy of the same bytes from the
    // same source stays, with what was made from it (its text, its check). Null when the file is missing.
    std::shared_ptr<NStream> get_stream_reloaded(const NFilepath& filepath,
                                                 StreamLifetime lifetime = StreamLifetime::temporary,
                                                 GetPath where = GetPath::data_dir);
    // The stream the cache holds for the path afterwards: without overwrite the first cached copy wins.
    std::shared_ptr<NStream> cache_stream_immediate(StreamLifetime lifetime, std::shared_ptr<NStream> stream,
                                                    const NFilepath& filepath, bool overwrite);
    // Drops the entries nobody else holds (infinite ones only when forced) and forgets failed fetches.
    void ReleaseUnused(bool force);
    // Bytes of all cached streams.
    uint64_t GetMemoryUsage();
    // True when the path is read from disk on every request: non-asset paths always, and in an
    // editing host outside play mode an asset only the cache still holds.
    bool IsStreamCacheBypassed(const std::wstring& filepathText);
    // Lists the cache in the log.
    void DumpStreamContent();

    // Fetches. In play mode an uncached path is loaded by a job on the worker, which then runs the
    // callback there (never GL work); outside play mode it is loaded and called back at once.
    // The callback is moved out only when a job takes it or it is run in place.
    TriggerResult TriggerFetchResource_IfNeeded(const NFilepath& filepath, std::function<void()>&& callback,
                                                StreamLifetime lifetime = StreamLifetime::temporary,
                                                GetPath where = GetPath::data_dir);
    std::optional<CommandResult> TriggerFetchResources_IfNeeded(const std::vector<NFilepath>& filepaths,
                                                                StreamLifetime lifetime = StreamLifetime::temporary,
                                                                GetPath where = GetPath::data_dir);
    // On the manager instance, without a callback.
    static std::optional<CommandResult> CommandTriggerFetchResource_IfNeeded(
        const NFilepath& filepath, StreamLifetime lifetime = StreamLifetime::temporary,
        GetPath where = GetPath::data_dir);
    // pending: async_resource_loading; failed: failure_error_handled; otherwise no result.
    static std::optional<CommandResult> TriggerResultToCommandResult(TriggerResult result);
    bool IsLoading();
    bool IsIdle();
    // The fetch jobs' worker queue; the engine's shutdown stops it before the caches go.
    CoreUtility::ConcurrentJobQueue& GetJobQueue() { return _concurrent_queue; }

    // ---- Loading a stream, data layout and catalogue (StreamLoadMgr_load.cpp) ----
    void DetectDataLayout();
    std::shared_ptr<NStream> LoadPackagedStream(const NFilepath& filepath, GetPath where);
    std::shared_ptr<NStream> LoadLooseStream(const NFilepath& filepath, GetPath where);
    // Loads the main catalogue and lays the patch catalogue over it, once; Init calls it.
    bool load_encrypted_paths();
    // The scrambler key of this game: the "ScrambleKey" setting of the read directory's settings,
    // read once on first need; the built-in key when the setting is missing or refused.
    const std::string& GetScrambleKey();
    // ---- end of loading ----

private:
    struct FetchJob;

    struct WriteDirectorySettings {
        int32_t writeDirectoryType = 0;
        std::wstring sysProjectFolder;
        std::wstring novelTitle;
    };
    // The keys of the read directory's settings file that choose the write directory.
    WriteDirectorySettings ReadWriteDirectorySettings();

    std::wstring _read_directory;
    std::wstring _write_directory;
    // Why the per-user folder the settings ask for cannot be had; _write_directory is then empty.
    std::wstring _write_directory_problem;
    std::wstring _init_problem;
    std::wstring _data_directory;
    std::unordered_map<std::wstring, CacheEntry> _stream_cache;

    // ---- Loading state (StreamLoadMgr_load.cpp) ----
    // Atomic: the headless host detects it again on every load, on either thread.
    std::atomic<DataLayout> data_layout{DataLayout::undetected};
    // Filled once under _encrypted_paths_mutex (null until then); afterwards only read.
    std::unique_ptr<nlohmann::json> encrypted_paths;
    std::mutex _encrypted_paths_mutex;
    bool _encrypted_paths_loaded = false;
    bool _encrypted_paths_result = false;
    std::mutex _scramble_key_mutex;
    // Empty until read.
    std::string _scramble_key;
    // ---- end of loading state ----

    std::recursive_mutex _stream_cache_mutex;
    // Guards _loading_paths and _failed_paths; taken after _stream_cache_mutex when both are needed.
    std::mutex _loader_mutex;
    std::unordered_set<std::wstring> _loading_paths;
    // Each with what the error of its failure adds (FailureNote, taken on the loader's thread).
    std::unordered_map<std::wstring, std::wstring> _failed_paths;

    // Last, so it is gone before anything its jobs touch.
    CoreUtility::ConcurrentJobQueue _concurrent_queue;
};

// The running program's folder with a trailing '/', or "./".
std::wstring GetBaseExecutableLocation();
// The per-user folder, or why there is none (naming the folder tried); exactly one is not empty.
struct UserFolder {
    std::wstring folder;
    std::wstring problem;
};
// The per-user folder of the organisation "Zavren" and the project, made when missing: under
// XDG_DATA_HOME, else under the home's ".local/share" (HOME, else the account database's home).
// A relative path in either variable counts as unset.
UserFolder GetUserPrefDirectory(const std::wstring& projectFolder);
// True for one folder name: not empty, not "." or "..", no separator and no NUL.
bool IsPlainFolderName(std::wstring_view name);
// The text made one folder name: trimmed, separators and control characters as '_', "." and ".."
// as underscores, at most 255 bytes. Empty for a text of white space.
std::wstring PlainFolderNameFrom(std::wstring_view text);

}  // namespace zav
