// PNG pictures written at test time: one colour all over, or a colour per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zav::Testing {

using Rgba = std::array<std::uint8_t, 4>;

// The PNG file's bytes, pixel(x, y) counted from the top-left; empty (with the test failed) when encoding fails.
std::string PngBytes(int w, int h, const std::function<Rgba(int x, int y)>& pixel);
std::string SolidPngBytes(int w, int h, Rgba colour);

}  // namespace zav::Testing
