// A 2D image that owns its bytes: pixel storage (row alignment), format, size and pixels.
// Storage row 0 is the bottom row of the picture (GL's order), so the pixel at (x, y) counted
// from the top-left lives in storage row height - 1 - y.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "Platform/Image/ImageView2D.h"
#include "Platform/Image/PixelFormat.h"
#include "Platform/Image/PixelStorage.h"

namespace zav::Image {

class Image2D {
public:
    // An empty image: RGBA8, size (0, 0), no bytes.
    Image2D() = default;
    // Takes the bytes. Fewer bytes than the layout needs are an error on the error channel and
    // the missing bytes are zero-filled, so readers never run past the end.
    Image2D(PixelStorage storage, PixelFormat format, glm::ivec2 size,
            std::vector<std::uint8_t> data);

    // Move-only: images are large and are handed on, not shared.
    Image2D(Image2D&&) noexcept;
    Image2D& operator=(Image2D&&) noexcept;
    Image2D(const Image2D&) = delete;
    Image2D& operator=(const Image2D&) = delete;
    ~Image2D();

    PixelStorage storage() const { return _storage; }
    PixelFormat format() const { return _format; }
    glm::ivec2 size() const { return _size; }
    std::span<const std::uint8_t> data() const { return _data; }
    std::span<std::uint8_t> data() { return _data; }
    int pixelSize() const { return Image::pixelSize(_format); }
    std::size_t stride() const { return rowStride(_storage, _format, _size.x); }

    // Storage row y (0 = bottom row); nullptr outside 0 <= y < height.
    const std::uint8_t* row(int y) const;
    std::uint8_t* row(int y);
    // The first byte of the pixel at column x of storage row y (0 = bottom row);
    // nullptr outside the image.
    const std::uint8_t* pixel(int x, int y) const;
    std::uint8_t* pixel(int x, int y);

    ImageView2D view() const { return ImageView2D(*this); }

    // Takes the bytes out; the image is left empty with size (0, 0).
    std::vector<std::uint8_t> release();

private:
    PixelStorage _storage;
    PixelFormat _format = PixelFormat::RGBA8Unorm;
    glm::ivec2 _size{0, 0};
    std::vector<std::uint8_t> _data;
};

}  // namespace zav::Image
