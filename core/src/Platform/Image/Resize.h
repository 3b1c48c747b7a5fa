// Resampling of RGBA8 pictures (triangle filter, clamped edges, linear colour space, alpha not
// premultiplied). Pictures of other formats are resampled by their callers.
#pragma once

#include <cstdint>
#include <span>

#include <glm/vec2.hpp>

#include "Platform/Image/ImageView2D.h"

namespace zav::Image {

// Resamples an RGBA8 image (its stride honoured) into `output`, rows tightly packed
// (4 x size.x bytes each) in the same row order. Answers false, with one line on the error
// channel, for another format, an empty source or target, an output smaller than
// 4 x size.x x size.y bytes, or a failed resample.
bool resizeRgba8(const ImageView2D& source, glm::ivec2 size, std::span<std::uint8_t> output);

}  // namespace zav::Image
