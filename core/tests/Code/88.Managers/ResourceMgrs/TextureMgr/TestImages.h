// Image files made in the tests: pictures of solid blocks written as PNG, JPEG and BMP through stb's
// writer and as lossless WebP through libwebp, and a GL query of a 2D texture's filters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <GLES3/gl3.h>

namespace zav::Testing {

using Rgba = std::array<std::uint8_t, 4>;

// A picture in file order (top row first), RGBA, row by row.
struct TopFirstPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    TopFirstPicture(int w, int h, Rgba fill = {0, 0, 0, 255});
    void Set(int x, int y, Rgba colour);
    // Fills the rectangle x0 <= x < x1, y0 <= y < y1.
    void Fill(int x0, int y0, int x1, int y1, Rgba colour);
    // Four quadrants of the given colours: top-left, top-right, bottom-left, bottom-right.
    static TopFirstPicture Quadrants(int w, int h, Rgba tl, Rgba tr, Rgba bl, Rgba br);
};

enum class FileFormat { png, jpg, bmp, webp };

// The picture as file bytes; channels 3 drops alpha (JPEG always does).
std::string Encode(const TopFirstPicture& picture, FileFormat format, int channels = 4);

// GL_TEXTURE_MAG_FILTER and GL_TEXTURE_MIN_FILTER of a 2D texture name.
std::array<GLint, 2> Filters2D(GLuint texture);

}  // namespace zav::Testing
