/*
 * Checks image decoding, encoding and resizing, above all the rule that memory holds the bottom
 * row first while files hold the top row first. Test pictures are made outside the layer, with
 * stb, the WebP encoder or the PNG helper, so a row flip made both when writing and when reading
 * cannot hide. The decoded pixels are compared by storage row, together with format, alignment and
 * stride. Further tests feed in damaged bytes, oversized headers and unsuitable resize arguments,
 * which must be refused with an error, and decode on two threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <barrier>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include "Platform/Console.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Platform/Image/Resize.h"
#include "Support/PngFiles.h"

using namespace zav;
using Image::Image2D;
using Image::PixelFormat;
using Image::PixelStorage;

namespace {

using Bytes = std::vector<std::uint8_t>;

// PNG bytes written by stb_image_write itself, rows given top first.
Bytes stbPng(int width, int height, int channels, const Bytes& topFirst)
{
    // Rows are passed tightly packed, with a stride of width * channels. The writer takes a C
    // callback, so the lambda captures nothing and receives the output vector through the context
    // pointer.
    Bytes png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<Bytes*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    EXPECT_TRUE(stbi_write_png_to_func(append, &png, width, height, channels, topFirst.data(), width * channels));
    return png;
}

// Pixel bytes of one pixel of storage row y (0 = bottom).
Bytes pixelAt(const Image2D& image, int x, int y)
{
    // A position outside the picture gives an empty result, so a comparison fails cleanly instead
    // of reading through null.
    const std::uint8_t* p = image.pixel(x, y);
    if (!p)
        return {};
    return Bytes(p, p + image.pixelSize());
}

// Distinct channel values for pixel (x, top row t) of a picture with `channels` channels.
Bytes colourOf(int x, int t, int channels)
{
    // Steps of 60 per row, 17 per column and 5 per channel keep neighbours apart. Pixel x = 2, t =
    // 1 has 10 + 60 + 34 = 104 in channel 0 and 119 in channel 3. The pictures here stay below
    // 256, so nothing wraps.
    Bytes c;
    for (int ch = 0; ch < channels; ++ch)
        c.push_back(static_cast<std::uint8_t>(10 + 60 * t + 17 * x + 5 * ch));
    return c;
}

}  // namespace

// A file made outside the layer, red top row and blue bottom row, decodes blue row first; grey
// comes out in each colour channel, and the recorded alignment follows the row size.
TEST(ImageOrientation, ForeignPngDecodesBottomRowFirst)
{
    const std::array<std::uint8_t, 4> red{255, 0, 0, 255};
    const std::array<std::uint8_t, 4> blue{0, 0, 255, 255};
    struct Case {
        int channels;
        PixelFormat format;
        // Three RGB pixels take 9 bytes, which is no multiple of 4, so the alignment is 1; three
        // RGBA pixels take 12 and give 4.
        int alignment;  // of 3-pixel rows
        // Grey files take the first channels: red has 255 there, blue 0.
        Bytes top;
        Bytes bottom;
    };
    // With two channels the second byte is alpha. Red's first two bytes are 255 and 0, so the
    // pixel decodes to white with alpha 0, and blue's 0 and 0 give black with alpha 0.
    const Case cases[] = {
        {1, PixelFormat::RGB8Unorm, 1, {255, 255, 255}, {0, 0, 0}},
        {2, PixelFormat::RGBA8Unorm, 4, {255, 255, 255, 0}, {0, 0, 0, 0}},
        {3, PixelFormat::RGB8Unorm, 1, {255, 0, 0}, {0, 0, 255}},
        {4, PixelFormat::RGBA8Unorm, 4, {255, 0, 0, 255}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const int width = 3;
        Bytes topFirst;
        for (const auto& colour : {red, blue})
            for (int x = 0; x < width; ++x)
                topFirst.insert(topFirst.end(), colour.begin(), colour.begin() + c.channels);

        const auto image = Image::decode(stbPng(width, 2, c.channels, topFirst));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format(), c.format);
        EXPECT_EQ(image->size(), glm::ivec2(width, 2));
        EXPECT_EQ(image->storage().alignment(), c.alignment);
        // The size leaves no room for padding: 2 rows of 3 pixels are 18 bytes as RGB and 24 as
        // RGBA.
        ASSERT_EQ(image->data().size(), 2 * width * c.top.size());
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(pixelAt(*image, x, 0), c.bottom);
            EXPECT_EQ(pixelAt(*image, x, 1), c.top);
        }
    }
}

TEST(ImageOrientation, EncodedPngHasTopRowFirstForPlainReaders)
{
    // Memory row 0 (the bottom) blue, row 1 red.
    const Bytes rows{0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const Image2D image(PixelStorage(4), PixelFormat::RGBA8Unorm, {2, 2}, rows);
    const auto png = Image::encodePng(image);
    ASSERT_TRUE(png);

    int w = 0, h = 0, n = 0;
    // The file is read back with stb directly, as another program would, since the layer's own
    // decoder would turn the rows over again.
    stbi_uc* read = stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &n, 4);
    ASSERT_NE(read, nullptr);
    // The 2 x 2 RGBA pixels, 16 bytes, are copied out before stb's buffer is freed.
    const Bytes file(read, read + 16);
    stbi_image_free(read);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Bytes(rows.begin() + 8, rows.end())) << "top row red";
    EXPECT_EQ(Bytes(file.begin() + 8, file.end()), Bytes(rows.begin(), rows.begin() + 8)) << "bottom row blue";
}

// Encoding then decoding keeps every pixel in its storage row; padded rows are read through
// their alignment and never leak padding into the file.
TEST(ImagePng, RoundTripKeepsPixelsInBottomFirstOrder)
{
    struct Case {
        PixelFormat format;
        glm::ivec2 size;
        int alignment;
        std::size_t stride;
    };
    const Case cases[] = {
        {PixelFormat::RGBA8Unorm, {3, 2}, 4, 12},
        {PixelFormat::R8Unorm, {5, 2}, 1, 5},     // a video plane
        {PixelFormat::RGB8Unorm, {3, 2}, 4, 12},  // 9-byte rows padded to 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Image::formatNumber(c.format));
        const int ps = Image::pixelSize(c.format);
        const std::size_t stride = c.stride;
        // In the padded RGB case, bytes 9 to 11 of each row keep this filler. An encoder that took
        // the rows as packed would begin the second row at byte 9 and write the filler into the
        // file.
        Bytes data(stride * c.size.y, 0xEE);  // padding stays 0xEE
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x) {
                const Bytes colour = colourOf(x, y, ps);
                // Pixel (2, 1) of the padded RGB picture starts at 1 * 12 + 2 * 3 = 18.
                std::copy(colour.begin(), colour.end(), data.begin() + y * stride + x * ps);
            }
        const Image2D source(PixelStorage(c.alignment), c.format, c.size, data);
        EXPECT_EQ(source.stride(), c.stride);

        const auto png = Image::encodePng(source);
        ASSERT_TRUE(png);
        const auto decoded = Image::decode(*png);
        ASSERT_TRUE(decoded);
        // A grey plane comes back with its grey in each colour channel.
        const bool grey = c.format == PixelFormat::R8Unorm;
        EXPECT_EQ(decoded->format(), grey ? PixelFormat::RGB8Unorm : c.format);
        ASSERT_EQ(decoded->size(), c.size);
        // Pixels are compared one by one because the raw buffers can differ: the padded source has
        // a stride of 12, while decoded RGB rows of this width are packed to 9 bytes.
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x) {
                const Bytes colour = colourOf(x, y, ps);
                EXPECT_EQ(pixelAt(*decoded, x, y), grey ? Bytes(3, colour[0]) : colour) << x << "," << y;
            }
    }
}

TEST(ImagePng, RgbRowNotMultipleOfFourDecodesWithPackedStride)
{
    const Bytes topFirst{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto image = Image::decode(stbPng(3, 1, 3, topFirst));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), PixelFormat::RGB8Unorm);
    EXPECT_EQ(image->storage().alignment(), 1);
    // 3 pixels of 3 bytes, with nothing added to reach a multiple of 4.
    EXPECT_EQ(image->stride(), 9u);
    EXPECT_EQ(Bytes(image->data().begin(), image->data().end()), topFirst);
    EXPECT_EQ(pixelAt(*image, 2, 0), (Bytes{7, 8, 9}));
    // Column 3 is one past the last, and the lookup answers null.
    EXPECT_EQ(image->pixel(3, 0), nullptr);
}

// Every colour type and bit depth a paint program writes decodes to the RGBA picture it was made
// from, as RGB where the file has no transparency.
TEST(ImagePng, EveryColourTypeAndDepthDecodesToItsRgbaOriginal)
{
    using Testing::PngColour;
    using Testing::PngKind;
    using Testing::Rgba;
    const int w = 5, h = 4;
    // Levels (of `levels`) per channel, grey or not, alphas or not, the first pixel clear or not; the
    // clear colour is no level's.
    const auto picture = [&](int levels, bool grey, bool alpha, bool clearFirst) {
        std::vector<Rgba> pixels;
        for (int i = 0; i < w * h; ++i) {
            // Spreads the levels evenly over 0 to 255, so that a low bit depth can hold them
            // exactly: 4 levels give 0, 85, 170 and 255. For i = 5 and k = 0 that is 5 % 4 = 1,
            // then 1 * 255 / 3 = 85.
            const auto level = [&](int k) { return static_cast<std::uint8_t>((i + k) % levels * 255 / (levels - 1)); };
            // Alpha starts at 0 for the first pixel and wraps: i = 5 gives 265 % 256 = 9.
            const std::uint8_t a = alpha ? static_cast<std::uint8_t>(i * 53 % 256) : 255;
            pixels.push_back(grey ? Rgba{level(0), level(0), level(0), a} : Rgba{level(0), level(3), level(7), a});
        }
        // A PNG marks a clear colour by its value, so any other pixel of the same colour would
        // turn clear as well. With 16 levels the values are multiples of 17, and 100 is not one of
        // them.
        if (clearFirst)
            pixels[0] = grey ? Rgba{100, 100, 100, 0} : Rgba{100, 101, 102, 0};
        return pixels;
    };
    struct Case {
        const char* what;
        PngKind kind;
        std::vector<Rgba> pixels;
    };
    // The number of levels has to fit the depth. The 2-bit palette holds four entries, which are
    // the three colours from picture(3, ...) plus the clear one.
    const Case cases[] = {
        {"grey 1-bit", {PngColour::grey, 1}, picture(2, true, false, false)},
        {"grey 2-bit", {PngColour::grey, 2}, picture(4, true, false, false)},
        {"grey 4-bit", {PngColour::grey, 4}, picture(16, true, false, false)},
        {"grey 8-bit", {PngColour::grey, 8}, picture(256, true, false, false)},
        {"grey 16-bit", {PngColour::grey, 16}, picture(256, true, false, false)},
        {"grey 8-bit, one grey clear", {PngColour::grey, 8, true}, picture(16, true, false, true)},
        {"grey 16-bit, one grey clear", {PngColour::grey, 16, true}, picture(16, true, false, true)},
        {"grey + alpha 8-bit", {PngColour::greyAlpha, 8}, picture(256, true, true, false)},
        {"grey + alpha 16-bit", {PngColour::greyAlpha, 16}, picture(256, true, true, false)},
        {"palette 1-bit", {PngColour::palette, 1}, picture(2, true, false, false)},
        {"palette 2-bit with clear", {PngColour::palette, 2}, picture(3, false, false, true)},
        {"palette 4-bit", {PngColour::palette, 4}, picture(4, false, false, false)},
        {"palette 8-bit with alpha", {PngColour::palette, 8}, picture(256, false, true, false)},
        {"RGB 8-bit", {PngColour::rgb, 8}, picture(256, false, false, false)},
        {"RGB 16-bit", {PngColour::rgb, 16}, picture(256, false, false, false)},
        {"RGB 8-bit, one colour clear", {PngColour::rgb, 8, true}, picture(16, false, false, true)},
        {"RGBA 8-bit", {PngColour::rgba, 8}, picture(256, false, true, false)},
        {"RGBA 16-bit", {PngColour::rgba, 16}, picture(256, false, true, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Testing::PngOfKind(w, h, c.pixels, c.kind);
        const auto image = Image::decode(Bytes(file.begin(), file.end()));
        ASSERT_TRUE(image);
        // One pixel that is not fully opaque is enough to expect RGBA; otherwise the alpha is
        // dropped and only three bytes per pixel are compared.
        const bool clear = std::any_of(c.pixels.begin(), c.pixels.end(), [](const Rgba& p) { return p[3] != 255; });
        EXPECT_EQ(image->format(), clear ? PixelFormat::RGBA8Unorm : PixelFormat::RGB8Unorm);
        ASSERT_EQ(image->size(), glm::ivec2(w, h));
        for (int t = 0; t < h; ++t)
            for (int x = 0; x < w; ++x) {
                const Rgba& p = c.pixels[static_cast<std::size_t>(t * w + x)];
                // The picture is listed top row first, so t = 0 is found in storage row 3 and t =
                // 3 in row 0.
                EXPECT_EQ(pixelAt(*image, x, h - 1 - t), Bytes(p.begin(), p.begin() + image->pixelSize()))
                    << x << "," << t;
            }
    }
}

TEST(ImageWebP, LosslessImageDecodesExactly)
{
    // Top row first, as the encoder takes it.
    const Bytes topRow{255, 0, 0, 255, 0, 255, 0, 128};
    // No alpha of 0: the encoder may drop the colour of fully transparent pixels.
    const Bytes bottomRow{0, 0, 255, 64, 250, 240, 230, 1};
    Bytes topFirst = topRow;
    topFirst.insert(topFirst.end(), bottomRow.begin(), bottomRow.end());

    std::uint8_t* encoded = nullptr;
    // The stride is 2 pixels of 4 bytes. The encoder returns 0 on failure; otherwise it allocates
    // the output, which is copied and then released with WebPFree.
    const std::size_t size = WebPEncodeLosslessRGBA(topFirst.data(), 2, 2, 8, &encoded);
    ASSERT_GT(size, 0u);
    const Bytes webp(encoded, encoded + size);
    WebPFree(encoded);

    const auto image = Image::decode(webp);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), PixelFormat::RGBA8Unorm);
    EXPECT_EQ(image->size(), glm::ivec2(2, 2));
    EXPECT_EQ(image->storage().alignment(), 4);
    // Storage begins with the bottom row, so the two rows are joined in the reverse of the order
    // the encoder was given.
    Bytes expected = bottomRow;
    expected.insert(expected.end(), topRow.begin(), topRow.end());
    EXPECT_EQ(Bytes(image->data().begin(), image->data().end()), expected);
}

TEST(ImageResize, Rgba2x2To4x4KeepsCornerColours)
{
    const Bytes corners{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const Image2D source(PixelStorage(4), PixelFormat::RGBA8Unorm, {2, 2}, corners);
    Bytes out(4 * 4 * 4, 0);
    ASSERT_TRUE(Image::resizeRgba8(source, {4, 4}, out));

    // Gives the output position of each source pixel in storage order. Source pixel 1 goes to (3,
    // 0), at byte (0 * 4 + 3) * 4 = 12, and pixel 2 goes to (0, 3), at byte 48, so resizing must
    // not turn the rows over.
    const std::array<std::pair<int, int>, 4> map{{{0, 0}, {3, 0}, {0, 3}, {3, 3}}};
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = map[i];
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(out[(y * 4 + x) * 4 + ch], corners[i * 4 + ch], 2) << "corner " << i << " channel " << ch;
    }
}

TEST(ImageResize, RefusesWhatItCannotResample)
{
    const Image2D rgb(PixelStorage(1), PixelFormat::RGB8Unorm, {2, 2}, Bytes(12, 7));
    const Image2D rgba(PixelStorage(4), PixelFormat::RGBA8Unorm, {2, 2}, Bytes(16, 7));
    Bytes out(64, 0);
    struct Case {
        const char* what;
        const Image2D* source;
        glm::ivec2 size;
        std::size_t outputSize;
    };
    // Each case breaks one condition only. A 4 x 4 RGBA result needs 64 bytes, so 63 is one byte
    // short, while the other two cases offer enough room.
    const Case cases[] = {
        {"RGB source", &rgb, {4, 4}, 64},
        {"empty target", &rgba, {0, 4}, 64},
        {"output too small", &rgba, {4, 4}, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream errors;
        Console::Redirect redirect(Console::Channel::error, errors);
        EXPECT_FALSE(Image::resizeRgba8(*c.source, c.size, std::span(out.data(), c.outputSize)));
        EXPECT_FALSE(errors.str().empty());
    }
}

TEST(ImageDecode, TwoThreadsAtOnceBothGetBottomRowFirst)
{
    const int width = 64, height = 64;
    Bytes topFirst;
    for (int t = 0; t < height; ++t)
        for (int x = 0; x < width; ++x)
            topFirst.insert(topFirst.end(), {std::uint8_t(t), std::uint8_t(x), 0, 255});
    const Bytes png = stbPng(width, height, 4, topFirst);

    // Lets both threads start decoding together, so that row-order state shared between decodes
    // would show up as a flipped picture.
    std::barrier start(2);
    auto run = [&](bool& ok) {
        start.arrive_and_wait();
        // Set by the thread itself, so the flag stays false if the work did not run. The loop then
        // keeps any failed round.
        ok = true;
        for (int round = 0; round < 20; ++round) {
            const auto image = Image::decode(png);
            // Storage row y holds top row height - 1 - y.
            ok = ok && image && *image->pixel(5, 0) == height - 1 && *image->pixel(5, height - 1) == 0;
        }
    };
    bool first = false, second = false;
    // std::thread copies its arguments, so std::ref is needed for the result to reach these flags.
    // They are read only after both joins.
    std::thread a(run, std::ref(first));
    std::thread b(run, std::ref(second));
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST(ImageDecode, CorruptBytesFailWithAnError)
{
    const Bytes png = stbPng(4, 4, 4, Bytes(64, 90));
    std::uint8_t* webpData = nullptr;
    const Bytes pixels(16, 200);
    const std::size_t webpSize = WebPEncodeLosslessRGBA(pixels.data(), 2, 2, 8, &webpData);
    ASSERT_GT(webpSize, 0u);
    const Bytes webp(webpData, webpData + webpSize);
    WebPFree(webpData);

    // The signature and header chunk fill the first 33 bytes and stay intact, so the file still
    // passes for a PNG of a valid size and the damage lies behind them.
    Bytes scrambledPng = png;
    for (std::size_t i = 40; i < scrambledPng.size(); ++i)
        scrambledPng[i] ^= 0x5A;
    // The first 20 bytes, the RIFF header and the first chunk's header, are kept, so only the
    // image data is damaged.
    Bytes scrambledWebp = webp;
    for (std::size_t i = 20; i < scrambledWebp.size(); ++i)
        scrambledWebp[i] ^= 0x5A;
    Bytes noise(300);
    // A fixed seed repeats the same noise on each run with the same C library.
    std::srand(7);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(std::rand());

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"noise", noise},
        {"truncated PNG", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"scrambled PNG body", scrambledPng},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"truncated WebP", Bytes(webp.begin(), webp.begin() + webp.size() / 2)},
        {"scrambled WebP body", scrambledWebp},
        {"WebP header only", Bytes(webp.begin(), webp.begin() + 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream errors;
        Console::Redirect redirect(Console::Channel::error, errors);
        // Called with the bytes alone, decode reports to the error channel itself, unlike the form
        // with a name and limit, which returns its error text.
        EXPECT_FALSE(Image::decode(c.bytes));
        EXPECT_FALSE(errors.str().empty());
    }
}

TEST(ImageDecode, DeclaredSizesAreCheckedBeforeAnythingIsDecoded)
{
    const auto withHeaderSize = [](Bytes png, std::uint32_t width, std::uint32_t height) {
        for (int i = 0; i < 4; ++i) {
            // The header chunk holds the width at byte 16 and the height at byte 20, each with the
            // high byte first. 8192 is 0x2000, so the bytes are 0, 0, 0x20 and 0.
            png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
            png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
        }
        return png;
    };
    const Bytes small = stbPng(20, 10, 3, Bytes(600, 80));
    Bytes bmp;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<Bytes*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_bmp_to_func(append, &bmp, 20, 10, 3, Bytes(600, 80).data()));

    struct Case {
        const char* what;
        Bytes bytes;
        // The longest side the caller accepts, itself included: 20 lets the 20 x 10 picture
        // through and 16 does not. With 0 the caller sets no limit, and the layer's own check on
        // size remains.
        int maxSide;
        // Empty when the picture decodes.
        std::string error;
    };
    // 8192 x 8192 is 67108864 pixels and still passes the size check, so that case fails later for
    // lack of data. One more row is refused for its size, before the data matters.
    const Case cases[] = {
        {"64 megapixels declared, then no data", withHeaderSize(small, 8192, 8192), 0,
         "image unreadable: 'f.png': "},
        {"one row more", withHeaderSize(small, 8192, 8193), 0, "image too large: 'f.png' 8192x8193"},
        {"a side above the context's limit", small, 16, "image too large: 'f.png' 20x10"},
        {"a side at the limit", small, 20, ""},
        {"a zero side", withHeaderSize(small, 0, 10), 0, "image unreadable: 'f.png': "},
        {"a whole BMP", bmp, 0, ""},
        {"a BMP missing its last byte", Bytes(bmp.begin(), bmp.end() - 1), 0,
         "image unreadable: 'f.png': truncated BMP: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream errors;
        Console::Redirect redirect(Console::Channel::error, errors);
        const Image::Decoded decoded = Image::decode(c.bytes, "f.png", c.maxSide);
        EXPECT_EQ(decoded.image.has_value(), c.error.empty());
        // Only the beginning is compared, because the decoder's own reason may follow the last
        // colon.
        EXPECT_EQ(decoded.error.substr(0, c.error.size()), c.error);
        // The caller says it, with the file's name.
        EXPECT_EQ(errors.str(), "");
    }
}
