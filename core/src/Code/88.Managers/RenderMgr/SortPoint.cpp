/*
 * Finds the point by which an object is sorted, starting from its transform and preferring the
 * position of its current tile when a pathfinder can supply one. The xyz form builds on the xyr
 * form.
 */
#include "Code/88.Managers/RenderMgr/SortPoint.h"

#include <optional>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

CoreMath::Vector3f obj_sort_point_xyr(NState_Abstract& state)
{
    CTransform* transform = state.TryGetComponent<CTransform>();
    if (!transform) {
        CHECK(transform);
        return {};
    }
    CoreMath::Vector3f point = transform->getWorldSortPoint_XYR();
    const CTileConfiguration* tile = state.TryGetComponent<CTileConfiguration>();
    if (tile && CPathfinderMgr::Exists()) {
        const CoreMath::Vector2i cell = tile->GetCurrentTile();
        const std::optional<CoreMath::Vector3f> result =
            CPathfinderMgr::GetInstance().TileToWorld(cell.x(), cell.y());
        CHECK(result);
        // Only x and y come from the tile; the layer r stays the transform's. Without a result the
        // transform's point stands.
        if (result)
            point = {result->x(), result->y(), point.z()};
    }
    return point;
}

CoreMath::Vector3f obj_sort_point_xyz(NState_Abstract& state)
{
    const CoreMath::Vector3f point = obj_sort_point_xyr(state);
    // Turns the layer into a z: with a multiplier of 0.5, r = 4 would give z = 2.
    return {point.x(), point.y(), point.z() * CTransform::get_layer_to_z_multiplier()};
}

}  // namespace zav
