/*
 * Resamples an RGBA8 view into the caller's buffer with stb_image_resize. Format, sizes and byte
 * counts are checked first, because the library gets bare pointers and strides; a failed check
 * logs one line and returns false before the output is touched. Rows keep their order, so a
 * bottom-first source gives a bottom-first result.
 */
#include "Platform/Image/Resize.h"

#include <stb_image_resize.h>

#include "Platform/Console.h"

namespace zav::Image {

bool resizeRgba8(const ImageView2D& source, glm::ivec2 size, std::span<std::uint8_t> output)
{
    const glm::ivec2 from = source.size();
    if (source.format() != PixelFormat::RGBA8Unorm) {
        Console::Error() << "image resize: format" << formatNumber(source.format()) << "is not RGBA8";
        return false;
    }
    if (from.x <= 0 || from.y <= 0 || size.x <= 0 || size.y <= 0) {
        Console::Error() << "image resize: empty size" << from.x << "x" << from.y << "to" << size.x
                         << "x" << size.y;
        return false;
    }
    const std::size_t sourceStride = source.stride();
    // Output rows are packed, while the source keeps its own row padding.
    const std::size_t outputStride = static_cast<std::size_t>(size.x) * 4;
    // stb takes strides as int, so both must fit before the casts below.
    const std::size_t limit = 0x7fffffff;
    if (source.data().size() < sourceStride * static_cast<std::size_t>(from.y)
        || output.size() < outputStride * static_cast<std::size_t>(size.y)
        || sourceStride > limit || outputStride > limit) {
        Console::Error() << "image resize: source or target bytes do not fit" << from.x << "x"
                         << from.y << "to" << size.x << "x" << size.y;
        return false;
    }
    // Channel 3 is alpha and no flag marks it premultiplied, so colours are weighted by alpha and
    // clear pixels do not tint their neighbours.
    const int done = stbir_resize_uint8_generic(
        source.data().data(), from.x, from.y, static_cast<int>(sourceStride),
        output.data(), size.x, size.y, static_cast<int>(outputStride),
        4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    if (!done) {
        Console::Error() << "image resize: resampling" << from.x << "x" << from.y << "to" << size.x
                         << "x" << size.y << "failed";
        return false;
    }
    return true;
}

}  // namespace zav::Image
