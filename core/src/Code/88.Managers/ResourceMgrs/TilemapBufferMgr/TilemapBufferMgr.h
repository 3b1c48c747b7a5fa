// The tile-map cache: map path to the shared buffer loaded from it. Nothing loads maps yet, so the
// cache stays empty; the core walks it every update step all the same.
#pragma once

#include <mutex>

#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/88.Managers/ResourceMgrs/ResourcePool.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class CTilemapBufferMgr : public CoreUtility::Singleton<CTilemapBufferMgr> {
public:
    CTilemapBufferMgr() = default;

    // The cached buffers, in cache order; read and changed only under GetMutex.
    ResourcePool<CTilemapBuffer>& GetPool() { return _pool; }
    std::mutex& GetMutex() { return _mutex; }

private:
    ResourcePool<CTilemapBuffer> _pool;
    std::mutex _mutex;
};

}  // namespace zav
