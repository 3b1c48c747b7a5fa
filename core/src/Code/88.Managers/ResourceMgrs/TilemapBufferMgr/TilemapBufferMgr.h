// The tile-map cache: one shared buffer per map file path, loaded through the stream loader on
// first request and kept until only the cache holds it and a release drops it. The core advances
// the animations of every cached map each update step.
#pragma once

#include <set>
#include <string>

#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrAbstract.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class CTilemapBufferMgr : public CResourceMgrAbstract<CTilemapBufferMgr, CTilemapBuffer>,
                          public CoreUtility::Singleton<CTilemapBufferMgr> {
public:
    CTilemapBufferMgr();
    // Lists the pool, then frees it.
    ~CTilemapBufferMgr() override;

    // None: maps are never preloaded by extension.
    const std::set<std::wstring>& GetSupportedExtensions() override;
};

}  // namespace zav
