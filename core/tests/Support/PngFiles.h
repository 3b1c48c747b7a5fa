// PNG pictures written at test time: one colour all over, or a colour per pixel; and, chunk by chunk,
// in each colour type and bit depth a paint program may write.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zav::Testing {

using Rgba = std::array<std::uint8_t, 4>;

// The PNG file's bytes, pixel(x, y) counted from the top-left; empty (with the test failed) when encoding fails.
std::string PngBytes(int w, int h, const std::function<Rgba(int x, int y)>& pixel);
std::string SolidPngBytes(int w, int h, Rgba colour);

// The colour types of the PNG header.
enum class PngColour : std::uint8_t { grey = 0, rgb = 2, palette = 3, greyAlpha = 4, rgba = 6 };

struct PngKind {
    PngColour colour;
    int bits;
    // Grey and RGB: a tRNS chunk makes the colour of the first clear pixel the transparent one.
    bool colourKey = false;
};

// The picture (top row first) in that kind, with uncompressed deflate blocks. It must fit the
// kind: grey pictures have red = green = blue, sub-byte depths use only the levels they can hold,
// a palette holds at most 2^bits colours; alpha other than 255 only where the kind has it. 16-bit
// samples carry the 8-bit value in their high byte and 0x80 in the low one, so a reader that
// takes the wrong byte, or rounds, is seen.
std::string PngOfKind(int w, int h, const std::vector<Rgba>& topFirst, PngKind kind);

// A palette picture of `entries` colours whose every pixel is `index`, at that depth: past the
// palette when index >= entries.
std::string PaletteIndexPng(int w, int h, int bits, int entries, int index);

}  // namespace zav::Testing
