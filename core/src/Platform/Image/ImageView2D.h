// A 2D image over bytes it does not own. Storage row 0 is the bottom row of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <glm/vec2.hpp>

#include "Platform/Image/PixelFormat.h"
#include "Platform/Image/PixelStorage.h"

namespace zav::Image {

class Image2D;

class ImageView2D {
public:
    ImageView2D() = default;
    // The bytes must hold at least dataSizeFor(storage, format, size) bytes and outlive the view.
    ImageView2D(PixelStorage storage, PixelFormat format, glm::ivec2 size,
                std::span<const std::uint8_t> data);
    // Views an image's bytes; the image must outlive the view.
    ImageView2D(const Image2D& image);  // NOLINT: implicit on purpose, uploads take either

    PixelStorage storage() const { return _storage; }
    PixelFormat format() const { return _format; }
    glm::ivec2 size() const { return _size; }
    std::span<const std::uint8_t> data() const { return _data; }
    int pixelSize() const { return Image::pixelSize(_format); }
    std::size_t stride() const { return rowStride(_storage, _format, _size.x); }

    // Storage row y (0 = bottom row); nullptr outside 0 <= y < height.
    const std::uint8_t* row(int y) const;
    // The first byte of the pixel at column x of storage row y (0 = bottom row);
    // nullptr outside the image.
    const std::uint8_t* pixel(int x, int y) const;

private:
    PixelStorage _storage;
    PixelFormat _format = PixelFormat::RGBA8Unorm;
    glm::ivec2 _size{0, 0};
    std::span<const std::uint8_t> _data;
};

}  // namespace zav::Image
