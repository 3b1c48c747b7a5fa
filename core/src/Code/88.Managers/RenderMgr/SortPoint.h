// Where an object stands for the draw order and for the script functions that report positions:
// the centre of its bounds in world pixels with its layer.
#pragma once

#include "Code/90.Utility/Vector.h"

namespace zav {

class NState_Abstract;

// (x, y, layer r) from the record's transform; (0, 0, 0) after a failed check without one. An object
// standing on a walk-grid cell takes that cell's x and y.
CoreMath::Vector3f obj_sort_point_xyr(NState_Abstract& state);
// The same with the internal depth z = r × 100 as its third value.
CoreMath::Vector3f obj_sort_point_xyz(NState_Abstract& state);

}  // namespace zav
