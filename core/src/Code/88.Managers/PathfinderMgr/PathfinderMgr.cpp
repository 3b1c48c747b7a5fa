#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

std::optional<CoreMath::Vector3f> CPathfinderMgr::TileToWorld(int32_t /*column*/, int32_t /*row*/)
{
    ZAV_LOG_ERROR(L"attempting to get pixel info from walkarea, without walkarea object");
    return std::nullopt;
}

std::optional<CoreMath::Vector2i> CPathfinderMgr::TileToPixel(int32_t /*column*/, int32_t /*row*/)
{
    ZAV_LOG_ERROR(L"attempting to get pixel info from walkarea, without walkarea object");
    return std::nullopt;
}

}  // namespace zav
