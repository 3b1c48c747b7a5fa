/*
 * Paints pictures into a tightly packed RGBA buffer, which Encode turns into an image file held in
 * memory. The stb writers deliver their output piece by piece through the Append callback, while
 * libwebp allocates a buffer of its own that is copied and then freed. Nothing here touches the
 * disk; the caller gets the bytes. The filter query stands apart from this and needs a current GL
 * context.
 */
#include "TestImages.h"

#include <stb_image_write.h>
#include <webp/encode.h>

namespace zav::Testing {

TopFirstPicture::TopFirstPicture(int w, int h, Rgba fill) : width(w), height(h)
{
    // The buffer must have its full size before Fill runs, because Set indexes it without a bounds
    // check.
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    Fill(0, 0, w, h, fill);
}

void TopFirstPicture::Set(int x, int y, Rgba colour)
{
    // In a picture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. Callers must keep x
    // and y inside the picture.
    for (int c = 0; c < 4; ++c)
        rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
            colour[static_cast<size_t>(c)];
}

void TopFirstPicture::Fill(int x0, int y0, int x1, int y1, Rgba colour)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            Set(x, y, colour);
}

TopFirstPicture TopFirstPicture::Quadrants(int w, int h, Rgba tl, Rgba tr, Rgba bl, Rgba br)
{
    TopFirstPicture picture(w, h);
    // With odd sizes the middle column and row go to the right and bottom blocks: a width of 5
    // splits into 2 and 3.
    picture.Fill(0, 0, w / 2, h / 2, tl);
    picture.Fill(w / 2, 0, w, h / 2, tr);
    picture.Fill(0, h / 2, w / 2, h, bl);
    picture.Fill(w / 2, h / 2, w, h, br);
    return picture;
}

namespace {

void Append(void* context, void* data, int size)
{
    // stb may call this more than once for one file, so each piece is appended, never assigned.
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string Encode(const TopFirstPicture& picture, FileFormat format, int channels)
{
    std::vector<std::uint8_t> pixels;
    if (channels == 4 && format != FileFormat::jpg) {
        pixels = picture.rgba;
    } else {
        // Overwritten so that the stride and the writer calls below agree with the three-byte
        // pixels copied here, even when the caller asked for JPEG with 4.
        channels = 3;
        for (size_t i = 0; i < picture.rgba.size(); i += 4)
            pixels.insert(pixels.end(), picture.rgba.begin() + static_cast<long>(i),
                          picture.rgba.begin() + static_cast<long>(i) + 3);
    }
    std::string bytes;
    const int w = picture.width;
    const int h = picture.height;
    switch (format) {
    case FileFormat::png:
        stbi_write_png_to_func(&Append, &bytes, w, h, channels, pixels.data(), w * channels);
        break;
    case FileFormat::jpg:
        stbi_write_jpg_to_func(&Append, &bytes, w, h, channels, pixels.data(), 100);
        break;
    case FileFormat::bmp:
        stbi_write_bmp_to_func(&Append, &bytes, w, h, channels, pixels.data());
        break;
    case FileFormat::webp: {
        std::uint8_t* out = nullptr;
        // The stride is in bytes, with no padding between rows. The encoder allocates out, so it
        // is released with WebPFree once copied.
        const size_t size = channels == 4 ? WebPEncodeLosslessRGBA(pixels.data(), w, h, w * 4, &out)
                                          : WebPEncodeLosslessRGB(pixels.data(), w, h, w * 3, &out);
        bytes.assign(reinterpret_cast<const char*>(out), size);
        WebPFree(out);
        break;
    }
    }
    return bytes;
}

std::array<GLint, 2> Filters2D(GLuint texture)
{
    std::array<GLint, 2> filters{0, 0};
    // The texture stays bound to the active unit afterwards. The result holds the magnifying
    // filter first, then the minifying one.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters[1]);
    return filters;
}

}  // namespace zav::Testing
