/*
 * Builds one sort key per object and compares two keys through a chain of tie-breaks. The order
 * value already depends on the context, so keys made with one context must be compared with that
 * same context.
 */
#include "Code/88.Managers/RenderMgr/RenderOrder.h"

#include <cmath>

namespace zav {

namespace {

// A strict weak ordering of floating-point values: NaN after every number, NaNs equal each other.
template <typename T>
bool Less(T a, T b)
{
    // A plain a < b would make NaN equivalent to every number, which breaks the ordering std::sort
    // requires.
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
                                  bool on_camera, std::size_t tree_order)
{
    RenderSortKey key;
    key.on_camera = on_camera;
    key.has_transform = true;
    key.tree_order = tree_order;
    if (context.object_sort_by_camera_z) {
        // Differences in single precision, their squares summed in double precision.
        const CoreMath::Vector3f& c = context.camera_point;
        const double dx = static_cast<float>(c.x() - sort_point_xyr.x());
        const double dy = static_cast<float>(c.y() - sort_point_xyr.y());
        const double dr = static_cast<float>(c.z() - sort_point_xyr.z());
        // No root is needed, since squares keep the order of distances: camera (0, 0, 0) and point
        // (3, 4, 0) give 25.
        key.order = dx * dx + dy * dy + dr * dr;
    } else {
        key.order = sort_point_xyr.z();
    }
    return key;
}

RenderSortKey RenderSortKey::MakeWithoutTransform(bool on_camera, std::size_t tree_order)
{
    RenderSortKey key;
    key.on_camera = on_camera;
    key.tree_order = tree_order;
    return key;
}

bool CompareRenderOrder(const RenderOrderContext& context, const RenderSortKey& a, const RenderSortKey& b)
{
    // When just one of the two is on the camera, a goes first exactly if b is that one.
    if (context.object_sort_on_camera_to_front && a.on_camera != b.on_camera)
        return b.on_camera;
    if (a.has_transform != b.has_transform)
        return a.has_transform;
    if (a.has_transform && !Same(a.order, b.order))
        return Less(a.order, b.order);
    return a.tree_order < b.tree_order;
}

}  // namespace zav
