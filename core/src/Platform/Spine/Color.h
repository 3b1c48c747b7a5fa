// A colour with channels from 0 to 1, as skeleton files give it ("RRGGBBAA").
#pragma once

#include <cstdint>

namespace zav::Spine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // A << 24 | R << 16 | G << 8 | B, each channel rounded to 0 to 255.
    uint32_t packed() const;
};

}  // namespace zav::Spine
