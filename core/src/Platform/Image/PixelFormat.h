// Pixel formats of decoded and uploaded images: 8-bit unsigned normalised channels.
// The numbers are stable (equal to the channel count); messages print them.
#pragma once

#include <cstdint>
#include <optional>

namespace zav::Image {

enum class PixelFormat : std::uint32_t {
    R8Unorm = 1,
    RG8Unorm = 2,
    RGB8Unorm = 3,
    RGBA8Unorm = 4,
    // Short names for the same formats.
    R8 = R8Unorm,
    RG8 = RG8Unorm,
    RGB8 = RGB8Unorm,
    RGBA8 = RGBA8Unorm,
};

// Bytes per pixel; 0 for a value outside the enumeration.
int pixelSize(PixelFormat format);

// The format with this many 8-bit channels (1 to 4); nothing for any other count.
std::optional<PixelFormat> pixelFormatForChannels(int channels);

// The stable number of a format, for messages.
inline std::uint32_t formatNumber(PixelFormat format)
{
    return static_cast<std::uint32_t>(format);
}

}  // namespace zav::Image
