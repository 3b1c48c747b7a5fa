/*
 * Converts between pixel formats and channel counts with two switches that are inverse to each
 * other for the four formats.
 */
#include "Platform/Image/PixelFormat.h"

namespace zav::Image {

int pixelSize(PixelFormat format)
{
    switch (format) {
    case PixelFormat::R8Unorm: return 1;
    case PixelFormat::RG8Unorm: return 2;
    case PixelFormat::RGB8Unorm: return 3;
    case PixelFormat::RGBA8Unorm: return 4;
    }
    // A zero here makes rowStride and dataSizeFor zero as well.
    return 0;
}

std::optional<PixelFormat> pixelFormatForChannels(int channels)
{
    switch (channels) {
    case 1: return PixelFormat::R8Unorm;
    case 2: return PixelFormat::RG8Unorm;
    case 3: return PixelFormat::RGB8Unorm;
    case 4: return PixelFormat::RGBA8Unorm;
    default: return std::nullopt;
    }
}

}  // namespace zav::Image
