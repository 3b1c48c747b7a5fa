// The draw order of collected objects, as a comparison over keys computed once per object before
// the sort. It is a strict weak ordering for any keys, NaN and objects without a transform included,
// so std::sort may use it.
#pragma once

#include <cstddef>

#include "Code/90.Utility/Vector.h"

namespace zav {

// What one sort of a list depends on besides the objects.
struct RenderOrderContext {
    // The camera's sort point (x, y, layer r).
    CoreMath::Vector3f camera_point;
    // Order by squared distance to the camera instead of by layer.
    bool object_sort_by_camera_z = false;
    // Objects drawn on the camera come after all others.
    bool object_sort_on_camera_to_front = false;
};

// One object's place in the order.
struct RenderSortKey {
    bool on_camera = false;
    // Objects without a transform come after all others, among themselves in tree order.
    bool has_transform = false;
    // The layer r, or the squared distance to the camera; nearest or lowest first.
    double order = 0.0;
    // The place in the walk of the scene tree: children in the order they were added, each after
    // its parent. Among equal orders the earlier is drawn first, so of the objects of one layer the
    // one made later is in front, whatever it draws and whenever its picture came, and a load, which
    // rebuilds the tree in its order, gives the same picture.
    std::size_t tree_order = 0;

    // The key of an object with a transform, from its sort point (x, y, r).
    static RenderSortKey Make(const RenderOrderContext& context, const CoreMath::Vector3f& sort_point_xyr,
                              bool on_camera, std::size_t tree_order);
    // The key of an object without a transform.
    static RenderSortKey MakeWithoutTransform(bool on_camera, std::size_t tree_order);
};

// True when a is drawn before b. NaN values sort after all numbers and equal each other.
bool CompareRenderOrder(const RenderOrderContext& context, const RenderSortKey& a, const RenderSortKey& b);

}  // namespace zav
