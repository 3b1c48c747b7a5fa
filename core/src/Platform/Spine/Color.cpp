/*
 * Packs float channels into one integer, clamping first so none spills into its neighbour's bits;
 * 0.5 becomes 128.
 */
#include "Platform/Spine/Color.h"

#include <algorithm>
#include <cmath>

namespace zav::Spine {

namespace {

uint32_t Byte(float channel) { return static_cast<uint32_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

uint32_t Color::packed() const { return Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b); }

}  // namespace zav::Spine
