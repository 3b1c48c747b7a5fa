/*
 * Reads rows and pixels from borrowed bytes. The constructors only record the layout, so a span
 * that is too short shows up in row, which pixel goes through.
 */
#include "Platform/Image/ImageView2D.h"

#include "Platform/Image/Image2D.h"

namespace zav::Image {

ImageView2D::ImageView2D(PixelStorage storage, PixelFormat format, glm::ivec2 size,
                         std::span<const std::uint8_t> data)
    : _storage(storage), _format(format), _size(size), _data(data)
{
}

ImageView2D::ImageView2D(const Image2D& image)
    : _storage(image.storage()), _format(image.format()), _size(image.size()), _data(image.data())
{
}

const std::uint8_t* ImageView2D::row(int y) const
{
    if (y < 0 || y >= _size.y)
        return nullptr;
    // The check below leaves out the row's end padding: with RGB8, width 3 and alignment 4, row 1
    // needs 12 + 9 = 21 bytes, not 24.
    const std::size_t offset = stride() * static_cast<std::size_t>(y);
    // A view over too few bytes answers nothing rather than reading past them.
    if (offset + static_cast<std::size_t>(_size.x) * pixelSize() > _data.size())
        return nullptr;
    return _data.data() + offset;
}

const std::uint8_t* ImageView2D::pixel(int x, int y) const
{
    if (x < 0 || x >= _size.x)
        return nullptr;
    const std::uint8_t* r = row(y);
    return r ? r + static_cast<std::size_t>(x) * pixelSize() : nullptr;
}

}  // namespace zav::Image
