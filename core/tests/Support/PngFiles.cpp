#include "Support/PngFiles.h"

#include <vector>

#include <gtest/gtest.h>

#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"

namespace zav::Testing {

std::string PngBytes(int w, int h, const std::function<Rgba(int x, int y)>& pixel)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Images keep their bottom row first.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = pixel(x, y);
            rgba.insert(rgba.end(), p.begin(), p.end());
        }
    const Image::Image2D picture(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {w, h}, std::move(rgba));
    const auto png = Image::encodePng(picture);
    EXPECT_TRUE(png);
    return png ? std::string(png->begin(), png->end()) : std::string();
}

std::string SolidPngBytes(int w, int h, Rgba colour)
{
    return PngBytes(w, h, [colour](int, int) { return colour; });
}

}  // namespace zav::Testing
