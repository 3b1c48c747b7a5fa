// The keyed store of a resource manager: game-path text to the shared resource loaded from it and
// the lifetime it was stored with. It has no lock of its own: every operation takes the owning
// manager's mutex and holds it throughout, so a resource destructor run here must not call back
// into that manager.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

namespace zav {

template <typename Res>
class ResourcePool {
public:
    struct Entry {
        std::shared_ptr<Res> resource;
        StreamLifetime lifetime = StreamLifetime::temporary;
    };

    // Logs one line per entry, or that the pool is empty.
    void printPool(std::mutex& mutex)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (pool.empty()) {
            ZAV_LOG(L"[ResourcePool::printPool] pool empty");
            return;
        }
        for (const auto& [key, entry] : pool)
            ZAV_LOG(L"[ResourcePool::printPool] pool contents. name:'{}' use_count:{}", key,
                    entry.resource.use_count());
    }

    // The resource lives on while others hold it.
    void erase(const NFilepath& filepath, std::mutex& mutex)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pool.erase(filepath.GetFilepathFromTop());
    }

    // Drops every entry nobody else holds; infinite ones only when forced.
    void releaseUnused(bool force, std::mutex& mutex)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = pool.begin(); it != pool.end();) {
            const bool heldElsewhere = it->second.resource.use_count() > 1;
            const bool kept = heldElsewhere || (!force && it->second.lifetime == StreamLifetime::infinite);
            it = kept ? std::next(it) : pool.erase(it);
        }
    }

    // Keyed by NFilepath::GetFilepathFromTop. The owner finds, inserts and overwrites entries itself,
    // always under its mutex.
    std::unordered_map<std::wstring, Entry> pool;
};

}  // namespace zav
