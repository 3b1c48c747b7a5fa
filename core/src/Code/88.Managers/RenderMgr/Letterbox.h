// How the render picture sits in the window: one uniform scale and the offsets of the bars. The
// window output draws with it and the input manager maps pointer positions back with it.
#pragma once

#include <cstdint>
#include <optional>

#include "Code/90.Utility/Vector.h"

namespace zav {

struct Letterbox {
    float scale = 1.0f;
    // Window pixels before the picture, truncated.
    int32_t offset_x = 0;
    int32_t offset_y = 0;
    // The bars are left and right; otherwise top and bottom (or none).
    bool bars_left_right = false;

    // Whether the scaled picture leaves any of the window uncovered.
    bool HasBars(const CoreMath::Vector2i& window_size, const CoreMath::Vector2i& render_size) const;
};

// Empty while either size has a side of 0 or less (a minimised window, a render size not yet
// set): there is no picture to map.
std::optional<Letterbox> CalcLetterbox(const CoreMath::Vector2i& window_size, const CoreMath::Vector2i& render_size);

}  // namespace zav
