// Image files to and from images. The file format is recognised from the bytes: PNG, JPEG,
// BMP, TGA (and the other formats stb_image reads) and WebP. Decoded rows are stored bottom row
// first; the flip is made per call, so decoding may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Image/Image2D.h"
#include "Platform/Image/ImageView2D.h"

namespace zav::Image {

// The picture in the bytes, with the format that follows its channel count (1 R8, 2 RG8,
// 3 RGB8, 4 RGBA8), tightly packed rows and the alignment packedStorage gives.
// Unreadable bytes give no image and one line on the error channel.
std::optional<Image2D> decode(std::span<const std::uint8_t> bytes);
std::optional<Image2D> decode(const void* data, std::size_t size);

// The image as PNG file bytes, top row first in the file (R8 grey, RG8 grey with alpha,
// RGB8, RGBA8). An empty or unwritable image gives nothing and one line on the error channel.
std::optional<std::vector<std::uint8_t>> encodePng(const ImageView2D& image);

}  // namespace zav::Image
