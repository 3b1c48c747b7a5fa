#include "Code/88.Managers/RenderMgr/RenderOrder.h"

#include <cmath>

namespace zav {

namespace {

// A strict weak ordering of floating-point values: NaN after every number, NaNs equal each other.
template <typename T>
bool Less(T a, T b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

template <typename T>
bool Same(T a, T b)
{
    return std::isnan(a) ? std::isnan(b) : (!std::isnan(b) && a == b);
}

}  // namespace

RenderSortKey RenderSortKey::Make(const RenderOrderContext& context, const CoreMath::Vector3f& sort_point_xyr,
                                  float lowest_edge, bool on_camera, uintptr_t identity)
{
    RenderSortKey key;
    key.on_camera = on_camera;
    key.has_transform = true;
    key.lowest_edge = lowest_edge;
    key.y = sort_point_xyr.y();
    key.identity = identity;
    if (context.object_sort_by_camera_z) {
        // Differences in single precision, their squares summed in double precision.
        const CoreMath::Vector3f& c = context.camera_point;
        const double dx = static_cast<float>(c.x() - sort_point_xyr.x());
        const double dy = static_cast<float>(c.y() - sort_point_xyr.y());
        const double dr = static_cast<float>(c.z() - sort_point_xyr.z());
        key.order = dx * dx + dy * dy + dr * dr;
    } else {
        key.order = sort_point_xyr.z();
    }
    return key;
}

RenderSortKey RenderSortKey::MakeWithoutTransform(bool on_camera, uintptr_t identity)
{
    RenderSortKey key;
    key.on_camera = on_camera;
    key.identity = identity;
    return key;
}

bool CompareRenderOrder(const RenderOrderContext& context, const RenderSortKey& a, const RenderSortKey& b)
{
    if (context.object_sort_on_camera_to_front && a.on_camera != b.on_camera)
        return b.on_camera;
    if (a.has_transform != b.has_transform)
        return a.has_transform;
    if (a.has_transform) {
        if (!Same(a.order, b.order))
            return Less(a.order, b.order);
        if (!Same(a.lowest_edge, b.lowest_edge))
            return Less(a.lowest_edge, b.lowest_edge);
        if (!Same(a.y, b.y))
            return Less(a.y, b.y);
    }
    return a.identity < b.identity;
}

}  // namespace zav
