// Image files to and from images. The file format is recognised from the bytes: PNG, JPEG,
// BMP, TGA (and the other formats stb_image reads) and WebP. Decoded rows are stored bottom row
// first; the flip is made per call, so decoding may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Image/Image2D.h"
#include "Platform/Image/ImageView2D.h"

namespace zav::Image {

// The most pixels a picture may have: 64 megapixels (8192 x 8192).
inline constexpr std::int64_t maxPixels = std::int64_t{64} * 1024 * 1024;

// A decoded picture or, without one, why: one line that names the file and the reason.
struct Decoded {
    std::optional<Image2D> image;
    std::string error;
};

// The picture in the bytes as RGB8 or, when it has transparency, RGBA8: grey goes into each colour
// channel, a palette through its table (with its transparency), 16-bit channels to 8 bits. Rows
// are tightly packed, with the alignment packedStorage gives. The size the header
// declares is read first: more than maxPixels, or a side above maxSide (no bound when 0), is refused
// before anything is allocated ("image too large: 'name' WxH"). A palette PNG with a pixel past its
// PLTE is refused ("palette index out of range"). name is the file, for the error.
Decoded decode(std::span<const std::uint8_t> bytes, std::string_view name, int maxSide);

// What a picture's header declares: its size and the bytes decode gives for it. Nothing when the
// header does not read, or declares more than maxPixels.
struct Declared {
    glm::ivec2 size{0, 0};
    std::uint64_t bytes = 0;
};
std::optional<Declared> declared(std::span<const std::uint8_t> bytes);

// As above without a name or a side bound; the error goes to the error channel.
std::optional<Image2D> decode(std::span<const std::uint8_t> bytes);
std::optional<Image2D> decode(const void* data, std::size_t size);

// The image as PNG file bytes, top row first in the file (R8 grey, RG8 grey with alpha,
// RGB8, RGBA8). An empty or unwritable image gives nothing and one line on the error channel.
std::optional<std::vector<std::uint8_t>> encodePng(const ImageView2D& image);

}  // namespace zav::Image
