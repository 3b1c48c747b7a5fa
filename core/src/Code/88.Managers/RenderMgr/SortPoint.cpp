#include "Code/88.Managers/RenderMgr/SortPoint.h"

#include <algorithm>
#include <limits>

#include <glm/glm.hpp>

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
        if (result)
            point = {result->x(), result->y(), point.z()};
    }
    return point;
}

CoreMath::Vector3f obj_sort_point_xyz(NState_Abstract& state)
{
    const CoreMath::Vector3f point = obj_sort_point_xyr(state);
    return {point.x(), point.y(), point.z() * CTransform::get_layer_to_z_multiplier()};
}

float GetBoundsMaxWorldY(CTransform& transform)
{
    const CoreMath::Vector3f bounds = transform.GetBounds();
    const glm::mat4& world = transform.GetTransformWorld();
    float lowest = -std::numeric_limits<float>::infinity();
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 p = world * glm::vec4((corner & 1) ? bounds.x() : 0.0f, (corner & 2) ? bounds.y() : 0.0f,
                                              (corner & 4) ? bounds.z() : 0.0f, 1.0f);
        lowest = std::max(lowest, p.y / p.w);
    }
    return lowest;
}

}  // namespace zav
