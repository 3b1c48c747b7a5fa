// The flat program drawing textures: texel placement, texture matrix, colour, row alignment and
// filtering.
#include <vector>

#include <gtest/gtest.h>

#include "GfxTestHelpers.h"
#include "Support/GlContext.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/FlatProgram.h"

using namespace zav;
using namespace zav::Gfx;
using zav::Test::PixelAt;
using zav::Test::Rgba;
namespace M3 = zav::CoreMath::Matrix3;

namespace {

// Fixture that gives each test a freshly linked textured program. Draw renders a texture through
// it into an off-screen target and returns the pixels, so a test only prepares a texture and
// compares the result.
class GfxFlatProgram : public zav::Test::GlTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because creating a GL program needs a current context.
        GlTest::SetUp();
        program = std::make_unique<FlatProgram>(FlatProgram::Kind::Textured);
        ASSERT_TRUE(program->isLinked());
    }
    void TearDown() override
    {
        // Released by hand, since a member would otherwise live until the fixture is destroyed,
        // which is after TearDown, and GL objects must be deleted while their context still
        // exists.
        program.reset();
        GlTest::TearDown();
    }

    // Draws the whole texture over the whole target and reads the target back.
    Image::Image2D Draw(Texture2D& texture, glm::ivec2 targetSize)
    {
        // Nothing here binds the target, so the draw relies on a new RenderTarget being the bound
        // framebuffer. It is local, so the pixels are read into an image before it goes away.
        zav::Test::RenderTarget target(targetSize);
        const Mesh quad = zav::Test::ClipSpaceQuad();
        program->bindTexture(texture);
        program->draw(quad);
        return target.read();
    }

    // Held by pointer so that it can be created in SetUp, not when the fixture object is
    // constructed.
    std::unique_ptr<FlatProgram> program;
};

// Bottom row: red, green; top row: blue, white.
const std::vector<Rgba> FourColours{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

Texture2D MakeTexture(const Image::ImageView2D& image, TextureFormat format, SamplerFilter filter)
{
    // One level only, sized from the image, so the minification filter has no smaller levels to
    // choose from. Clamping keeps linear samples near a border from blending with the opposite
    // edge.
    Texture2D texture;
    texture.setStorage(1, format, image.size())
        .setSubImage(0, {0, 0}, image)
        .setWrapping(SamplerWrapping::ClampToEdge)
        .setMagnificationFilter(filter)
        .setMinificationFilter(filter);
    return texture;
}

}  // namespace

TEST_F(GfxFlatProgram, EachQuadrantShowsItsTexel)
{
    const Image::Image2D image = zav::Test::RgbaImage({2, 2}, FourColours);
    Texture2D texture = MakeTexture(image, TextureFormat::RGBA8, SamplerFilter::Nearest);
    const Image::Image2D result = Draw(texture, {4, 4});
    // Each texel covers a 2 by 2 block of pixels. Pixel (3, 1) gives 0 * 2 + 1 = 1, green, and
    // pixel (0, 2) gives 1 * 2 + 0 = 2, blue, so a vertical flip would fail.
    for (int y = 0; y != 4; ++y)
        for (int x = 0; x != 4; ++x)
            EXPECT_EQ(PixelAt(result, x, y), FourColours[static_cast<std::size_t>((y / 2) * 2 + x / 2)]) << x << "," << y;
}

TEST_F(GfxFlatProgram, TextureMatrixAndColourApply)
{
    const Image::Image2D image = zav::Test::RgbaImage({2, 2}, FourColours);
    Texture2D texture = MakeTexture(image, TextureFormat::RGBA8, SamplerFilter::Nearest);
    struct Case {
        const char* name;
        glm::mat3 textureMatrix;
        Color4 colour;
        Rgba everywhere;
    };
    // The product scales first and then shifts: u = 1 becomes 0.5 + 0.5 = 1, and u = 0 becomes
    // 0.5. The four pixel centres map to u from 0.5625 to 0.9375, well inside one texel. Half
    // alpha is 127.5 of 255, which may round either way, hence the tolerance of 1 below. Blue
    // stays at 255, so the colour's alpha must not darken the other channels.
    const Case cases[] = {
        // u in [0.5, 1], v in [0, 0.5]: the bottom-right texel only.
        {"scale 0.5, translate (0.5, 0)", M3::translation({0.5f, 0}) * M3::scaling({0.5f, 0.5f}), {1, 1, 1, 1},
         FourColours[1]},
        {"top-left texel", M3::translation({0, 0.5f}) * M3::scaling({0.5f, 0.5f}), {1, 1, 1, 1}, FourColours[2]},
        {"half alpha", M3::translation({0, 0.5f}) * M3::scaling({0.5f, 0.5f}), {1, 1, 1, 0.5f}, {0, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set for every case, so none depends on what the case before it left in
        // the program.
        program->setTextureMatrix(c.textureMatrix).setColor(c.colour);
        const Image::Image2D result = Draw(texture, {4, 4});
        for (int y = 0; y != 4; ++y)
            for (int x = 0; x != 4; ++x)
                EXPECT_TRUE(zav::Test::Near(PixelAt(result, x, y), c.everywhere, 1))
                    << x << "," << y << ": " << PixelAt(result, x, y);
    }
}

TEST_F(GfxFlatProgram, OneChannelTextureWithUnpaddedRows)
{
    // Five grey values per row: 5 bytes, not a multiple of 4, so the rows need alignment 1.
    const std::vector<std::uint8_t> grey{0, 40, 80, 120, 160, 200, 210, 220, 230, 255};
    // With an alignment of 4, the second row would be taken from byte 8 (230) instead of byte 5
    // (200), and the upload would read past the ten bytes.
    const Image::ImageView2D view(Image::PixelStorage(1), Image::PixelFormat::R8Unorm, {5, 2}, grey);
    Texture2D texture = MakeTexture(view, TextureFormat::R8, SamplerFilter::Nearest);
    const Image::Image2D result = Draw(texture, {5, 2});
    // A texture with only a red channel samples as green 0, blue 0 and alpha 1, hence the fixed
    // last three values. Pixel (2, 1) checks grey[7], which is 220.
    for (int y = 0; y != 2; ++y)
        for (int x = 0; x != 5; ++x)
            EXPECT_EQ(PixelAt(result, x, y), (Rgba{grey[static_cast<std::size_t>(y * 5 + x)], 0, 0, 255})) << x << "," << y;
}

TEST_F(GfxFlatProgram, NearestAndLinearFilteringDifferAtATexelEdge)
{
    // Black and white side by side, magnified to four pixels.
    const Image::Image2D image = zav::Test::RgbaImage({2, 1}, {{0, 0, 0, 255}, {255, 255, 255, 255}});
    struct Case {
        const char* name;
        SamplerFilter filter;
        int expected[4];
    };
    // At u = 0.375 the white share is (0.375 - 0.25) / 0.5 = 0.25, so 63.75 rounds to 64; at 0.625
    // it is 0.75, giving 191. The outer pixels, at 0.125 and 0.875, lie beyond the texel centres,
    // where clamping leaves pure black and white.
    const Case cases[] = {
        {"nearest", SamplerFilter::Nearest, {0, 0, 255, 255}},
        // Pixel centres at u = 0.375 and 0.625 lie a quarter of the way between texel centres.
        {"linear", SamplerFilter::Linear, {0, 64, 191, 255}},
    };
    Texture2D texture = MakeTexture(image, TextureFormat::RGBA8, SamplerFilter::Nearest);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filters can be changed after the upload.
        texture.setMagnificationFilter(c.filter).setMinificationFilter(c.filter);
        const Image::Image2D result = Draw(texture, {4, 1});
        for (int x = 0; x != 4; ++x)
            EXPECT_NEAR(PixelAt(result, x, 0).r, c.expected[x], 1) << x;
    }
}
