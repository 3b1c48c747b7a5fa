// The base of the texture, font, audio and tile-map managers: turns a game path into one shared,
// decoded resource kept in a pool until only the pool holds it and a release drops it.
//
// Res needs a default constructor and bool loadFromStream(const std::shared_ptr<NStream>&), and may
// give the error line of a failed load (naming the file and the reason) as LoadError(). Fetch
// callbacks run loadFromStream on the loader worker, so it must not touch GL or any other
// core-thread-only state (GPU uploads happen on the core thread at first use). A resource's
// destructor may run under its manager's mutex, so it must not call into that manager.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/ResourceMgrs/ResourcePool.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

// The lower-case extensions (without the dot) each manager loads; made once, thread-safely, on
// first use and kept until the process ends.
namespace ResourceExtensions {
const std::set<std::wstring>& Textures();       // png, jpg, bmp, webp
const std::set<std::wstring>& Fonts();          // ttf, otf
const std::set<std::wstring>& Audio();          // ogg, wav, mp3, flac
const std::set<std::wstring>& TilemapBuffers();  // none
}  // namespace ResourceExtensions

template <typename Mgr, typename Res>
class CResourceMgrAbstract {
public:
    // slot: the manager's place in Release_UnusedResources; none for a manager it does not ask.
    explicit CResourceMgrAbstract(std::optional<ReleaseSlot> slot = std::nullopt) : _release_slot(slot)
    {
        if (_release_slot)
            SetReleaseEntry(*_release_slot, this, [this](bool force) { ReleaseUnused(force); });
    }

    // Drops the pool's references; resources still held elsewhere live on with their holders.
    virtual ~CResourceMgrAbstract()
    {
        if (_release_slot)
            RemoveReleaseEntry(*_release_slot, this);
    }

    CResourceMgrAbstract(const CResourceMgrAbstract&) = delete;
    CResourceMgrAbstract& operator=(const CResourceMgrAbstract&) = delete;

    // The pooled resource of the path, or a newly loaded one; null when nothing could be loaded.
    // Any thread: the pool is only touched under the mutex, never while a file is read or decoded.
    virtual std::shared_ptr<Res> GetResource(const NFilepath& filepath, const StreamLifetime lifetime)
    {
        if (filepath.IsUndefined())
            return nullptr;
        const std::wstring& key = filepath.GetFilepathFromTop();
        LogClockPassed clock(fmt::format(L"[GetResource] {}", key), 0.0f);
        CStreamLoadMgr* const loaderOrNull = Loader();
        if (!loaderOrNull)
            return nullptr;
        CStreamLoadMgr& loader = *loaderOrNull;
        if (!loader.IsStreamCacheBypassed(key)) {
            std::lock_guard<std::mutex> lock(_mutex);
            const auto found = _pool.pool.find(key);
            if (found != _pool.pool.end())
                return found->second.resource;
        }

        auto resource = std::make_shared<Res>();
        auto stream = loader.get_stream_createIfNone(filepath, lifetime, CStreamLoadMgr::GetPath::data_dir);
        const std::wstring failed = fmt::format(L"\n[GetResource] loadFromStream FAILED. filepath: '{}' \n\n", key);
        if (!stream) {
            const std::wstring note = loader.FailureNote(filepath, CStreamLoadMgr::GetPath::data_dir);
            if (note.empty())
                ZAV_LOG_ERROR(L"{}", failed);
            else
                ZAV_LOG_ERROR(L"failed to load: '{}'{}", key, note);
            return nullptr;
        }
        if (!DecodeOnce(key, stream, *resource, failed))
            return nullptr;
        stream.reset();
        if (lifetime != StreamLifetime::dont_cache) {
            std::lock_guard<std::mutex> lock(_mutex);
            // The entry's old resource (a bypassed path loaded again) goes here, under the mutex.
            _pool.pool[key] = typename ResourcePool<Res>::Entry{resource, lifetime};
        }
        return resource;
    }

    // Drops every pooled resource nobody else holds (infinite ones only when forced), and the failed
    // decodes whose bytes are gone.
    virtual void ReleaseUnused(bool force)
    {
        _pool.releaseUnused(force, _mutex);
        std::lock_guard<std::mutex> lock(_mutex);
        std::erase_if(_failed, [](const auto& entry) { return entry.second.stream.expired(); });
    }

    // Bytes held by the manager's resources.
    virtual uint64_t GetMemoryUsage() { return 0; }

    virtual const std::set<std::wstring>& GetSupportedExtensions() = 0;

    // For a script command: empty when the resource is pooled or ready, the wait result while the
    // loader fetches it, an error result when it cannot be had. The fetched resource is decoded and
    // pooled by the callback on the loader worker.
    std::optional<CommandResult> CommandTriggerFetchResource_IfNeeded(const NFilepath& filepath,
                                                                      StreamLifetime lifetime)
    {
        if (filepath.IsUndefined())
            return CommandResult::failure_error_handled;
        const std::wstring key = filepath.GetFilepathFromTop();
        std::optional<CommandResult> answer;
        CStreamLoadMgr* const loaderOrNull = CommandLoader(key, answer);
        if (!loaderOrNull)
            return answer;
        CStreamLoadMgr& loader = *loaderOrNull;
        if (CommandFailedBefore(NFilepath(key)))
            return CommandResult::failure_error_handled;
        // Reaches the manager through its singleton: the callback may run after this one is gone.
        std::function<void()> callback = [key, lifetime] {
            if (CoreUtility::Singleton<Mgr>::Exists())
                (void)CoreUtility::Singleton<Mgr>::GetInstance().GetResource(NFilepath(key), lifetime);
        };
        const std::optional<CommandResult> result = CStreamLoadMgr::TriggerResultToCommandResult(
            loader.TriggerFetchResource_IfNeeded(NFilepath(key), std::move(callback), lifetime,
                                                 CStreamLoadMgr::GetPath::data_dir));
        // Outside play mode the callback has run in place.
        if (!result && CommandFailedBefore(NFilepath(key)))
            return CommandResult::failure_error_handled;
        return result;
    }

    ResourcePool<Res>& GetPool() { return _pool; }
    // Guards the pool; not recursive.
    std::mutex& GetMutex() { return _mutex; }

protected:
    // The stream loader; null after the failed check when there is none.
    static CStreamLoadMgr* Loader()
    {
        if (!CStreamLoadMgr::Exists()) {
            CHECK(CStreamLoadMgr::Exists());
            return nullptr;
        }
        return &CStreamLoadMgr::GetInstance();
    }
    // For a command: the loader while the path may need fetching. Null with the answer otherwise:
    // failure, after the check, without a loader; empty when the path is pooled and the loader keeps
    // its cache. Takes the mutex.
    CStreamLoadMgr* CommandLoader(const std::wstring& key, std::optional<CommandResult>& answer)
    {
        CStreamLoadMgr* const loader = Loader();
        if (!loader) {
            answer = CommandResult::failure_error_handled;
            return nullptr;
        }
        if (!loader->IsStreamCacheBypassed(key)) {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_pool.pool.count(key)) {
                answer = std::nullopt;
                return nullptr;
            }
        }
        return loader;
    }
    // Whether the stream decoded into the resource. Bytes that failed before fail at once, with no
    // new line; a new failure logs the resource's reason (`fallback` when it gives none) and is
    // remembered with its bytes.
    bool DecodeOnce(const std::wstring& key, const std::shared_ptr<NStream>& stream, Res& resource,
                    const std::wstring& fallback)
    {
        if (IsFailedStream(key, stream))
            return false;
        if (resource.loadFromStream(stream))
            return true;
        std::wstring message;
        if constexpr (requires(const Res& loaded) { loaded.LoadError(); })
            message = resource.LoadError();
        if (message.empty())
            message = fallback;
        bool lasting = true;
        if constexpr (requires(const Res& loaded) { loaded.LoadErrorLasts(); })
            lasting = resource.LoadErrorLasts();
        ZAV_LOG_ERROR(L"{}", message);
        RememberFailure(key, stream, std::move(message), lasting);
        return false;
    }
    // A file's bytes that failed to decode are not decoded again while the stream cache keeps them
    // (a file read anew, changed or not, is tried again); a failure that does not last (a bound
    // that releases make room in) holds only for the command that met it. Takes the mutex.
    void RememberFailure(const std::wstring& key, const std::shared_ptr<NStream>& stream, std::wstring message,
                         bool lasting = true)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _failed[key] = FailedDecode{stream, std::move(message), true, lasting};
    }
    // Whether the stream holds the bytes whose decode failed for good. Takes the mutex.
    bool IsFailedStream(const std::wstring& key, const std::shared_ptr<NStream>& stream)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto found = _failed.find(key);
        return found != _failed.end() && found->second.lasting && found->second.stream.lock() == stream;
    }
    // For a command: whether the cached bytes of the path failed to decode. The failure is logged
    // again for each later command; the decode that found it has just logged it for the first.
    bool CommandFailedBefore(const NFilepath& filepath)
    {
        const std::shared_ptr<NStream> cached = CStreamLoadMgr::GetInstance().get_stream_from_cache(filepath);
        std::lock_guard<std::mutex> lock(_mutex);
        const auto found = _failed.find(filepath.GetFilepathFromTop());
        if (found == _failed.end())
            return false;
        const bool retried = !found->second.lasting && !found->second.justLogged;
        if (!cached || found->second.stream.lock() != cached || retried) {
            _failed.erase(found);
            return false;
        }
        if (!found->second.justLogged)
            ZAV_LOG_ERROR(L"{}", found->second.message);
        found->second.justLogged = false;
        return true;
    }

    ResourcePool<Res> _pool;
    std::mutex _mutex;

private:
    struct FailedDecode {
        std::weak_ptr<NStream> stream;
        std::wstring message;
        // Logged by its decode, and not yet met by a command.
        bool justLogged = true;
        bool lasting = true;
    };
    // Under the mutex.
    std::unordered_map<std::wstring, FailedDecode> _failed;
    std::optional<ReleaseSlot> _release_slot;
};

}  // namespace zav
