/*
 * Keeps the byte vector and the size that describes it in step: construction pads short data, and
 * moves and release leave the source at size (0, 0) with no bytes. Row lookup checks y and steps
 * by the stride; pixel lookup checks x and builds on it. The mutable overloads reuse the const
 * ones.
 */
#include "Platform/Image/Image2D.h"

#include <utility>

#include "Platform/Console.h"

namespace zav::Image {

Image2D::Image2D(PixelStorage storage, PixelFormat format, glm::ivec2 size,
                 std::vector<std::uint8_t> data)
    : _storage(storage), _format(format), _size(size), _data(std::move(data))
{
    if (size.x < 0 || size.y < 0) {
        Console::Error() << "Image2D: negative size" << size.x << size.y << "taken as (0, 0)";
        // The bytes are kept, but at this size row and pixel give nullptr for every index.
        _size = {0, 0};
        return;
    }
    const std::size_t needed = dataSizeFor(storage, format, size.x, size.y);
    if (_data.size() < needed) {
        Console::Error() << "Image2D: data of" << _data.size() << "bytes is smaller than the"
                         << needed << "bytes of a" << size.x << "x" << size.y
                         << "image of format" << formatNumber(format) << "with alignment"
                         << storage.alignment() << "; the rest is zero-filled";
        // RGB8 at 3x2 with alignment 4 needs 12 * 2 = 24 bytes; given 20, the last 4 become zero.
        // Surplus bytes are kept.
        _data.resize(needed, 0);
    }
}

Image2D::Image2D(Image2D&& other) noexcept
    : _storage(other._storage), _format(other._format), _size(other._size),
      _data(std::move(other._data))
{
    // A defaulted move would leave the old size on the emptied source, and its row would then
    // point past its bytes.
    other._size = {0, 0};
    other._data.clear();
}

Image2D& Image2D::operator=(Image2D&& other) noexcept
{
    // Without this test a self-move would clear the image's own bytes.
    if (this != &other) {
        _storage = other._storage;
        _format = other._format;
        _size = other._size;
        _data = std::move(other._data);
        other._size = {0, 0};
        other._data.clear();
    }
    return *this;
}

Image2D::~Image2D() = default;

const std::uint8_t* Image2D::row(int y) const
{
    if (y < 0 || y >= _size.y)
        return nullptr;
    return _data.data() + stride() * static_cast<std::size_t>(y);
}

std::uint8_t* Image2D::row(int y)
{
    // as_const selects the const overload; without it this function would call itself.
    return const_cast<std::uint8_t*>(std::as_const(*this).row(y));
}

const std::uint8_t* Image2D::pixel(int x, int y) const
{
    if (x < 0 || x >= _size.x)
        return nullptr;
    const std::uint8_t* r = row(y);
    return r ? r + static_cast<std::size_t>(x) * pixelSize() : nullptr;
}

std::uint8_t* Image2D::pixel(int x, int y)
{
    return const_cast<std::uint8_t*>(std::as_const(*this).pixel(x, y));
}

std::vector<std::uint8_t> Image2D::release()
{
    std::vector<std::uint8_t> data = std::move(_data);
    _data.clear();
    _size = {0, 0};
    return data;
}

}  // namespace zav::Image
