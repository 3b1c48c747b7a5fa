/*
 * Registers the tile-map cache under its own release slot, answers its extensions from
 * ResourceExtensions, and logs the pool on destruction.
 */
#include "Code/88.Managers/ResourceMgrs/TilemapBufferMgr/TilemapBufferMgr.h"

namespace zav {

CTilemapBufferMgr::CTilemapBufferMgr() : CResourceMgrAbstract(ReleaseSlot::tilemaps) {}

CTilemapBufferMgr::~CTilemapBufferMgr()
{
    _pool.printPool(_mutex);
    ZAV_LOG(L"[~CTilemapBufferMgr] DESTRUCTION COMPLETE");
}

const std::set<std::wstring>& CTilemapBufferMgr::GetSupportedExtensions()
{
    return ResourceExtensions::TilemapBuffers();
}

}  // namespace zav
