/*
 * Computes row and image byte counts from alignment, format and width. dataSizeFor builds on
 * rowStride, so padding counts in every row, the last included.
 */
#include "Platform/Image/PixelStorage.h"

namespace zav::Image {

std::size_t rowStride(PixelStorage storage, PixelFormat format, int width)
{
    if (width < 0)
        return 0;
    const std::size_t alignment = storage.alignment() < 1 ? 1 : static_cast<std::size_t>(storage.alignment());
    const std::size_t packed = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelSize(format));
    // Integer division rounds up: RGB8 at width 5 packs to 15 bytes, and alignment 4 gives (15 +
    // 3) / 4 * 4 = 16.
    return (packed + alignment - 1) / alignment * alignment;
}

std::size_t dataSizeFor(PixelStorage storage, PixelFormat format, int width, int height)
{
    if (height < 0)
        return 0;
    return rowStride(storage, format, width) * static_cast<std::size_t>(height);
}

PixelStorage packedStorage(PixelFormat format, int width)
{
    const long long packed = static_cast<long long>(width) * pixelSize(format);
    return PixelStorage(packed % 4 == 0 ? 4 : 1);
}

}  // namespace zav::Image
