/*
 * Checks a single texture without the manager, from decoding through upload, editing, resizing and
 * saving. Pictures come in as an encoded stream or as raw pixel data; the GL texture is made when
 * getGLTexture is first asked for it. The source matters after that: a stream can be decoded
 * again, while raw pixels have to be kept. Expected colours are given top row first, and the tests
 * on memory compare what the texture reports with the sizes of its decoded and uploaded forms.
 */
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Platform/Gfx/Texture2D.h"
#include "Platform/Image/Codec.h"
#include "TestImages.h"
#include "TextureFixture.h"

namespace zav {
namespace {

using Testing::Encode;
using Testing::FileFormat;
using Testing::Rgba;
using Testing::TopFirstPicture;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// The path ends in .png by default even when the bytes are JPEG, BMP or WebP, so decoding has to
// go by the content.
std::shared_ptr<NStream> StreamOf(const std::string& bytes, const wchar_t* path = L"/images/test.png")
{
    return MakeStream(NFilepath(path), std::string(bytes), L"");
}

void ExpectColour(const std::optional<CoreMath::Colour>& colour, Rgba expected, int tolerance = 0)
{
    // Stops this helper before an empty optional is read. It does not end the calling test, which
    // goes on with its next line.
    ASSERT_TRUE(colour.has_value());
    EXPECT_NEAR(colour->r, expected[0], tolerance);
    EXPECT_NEAR(colour->g, expected[1], tolerance);
    EXPECT_NEAR(colour->b, expected[2], tolerance);
    EXPECT_NEAR(colour->a, expected[3], tolerance);
}

class TextureTest : public Testing::TextureFixture {
protected:
    static void SetQuality(ImageQuality quality) { CoreHelper::SysVars().imageDefaultQuality.setCurVal(quality); }

};

TEST_F(TextureTest, EveryFormatDecodesWithItsTopLeftPixelFirst)
{
    // A different colour in each quadrant tells a flipped or mirrored picture from a correct one.
    const TopFirstPicture picture = TopFirstPicture::Quadrants(16, 8, kRed, kGreen, kBlue, kWhite);
    const struct {
        FileFormat format;
        // JPEG is lossy, so its colours may be off by a few steps; the other formats must match
        // exactly.
        int tolerance;
    } cases[] = {{FileFormat::png, 0}, {FileFormat::jpg, 8}, {FileFormat::bmp, 0}, {FileFormat::webp, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        Texture texture;
        ASSERT_TRUE(texture.loadFromStream(StreamOf(Encode(picture, c.format))));
        EXPECT_EQ(texture.getSize(), CoreMath::Vector2i(16, 8));
        ExpectColour(texture.getPixel({0, 0}), kRed, c.tolerance);
        ExpectColour(texture.getPixel({15, 0}), kGreen, c.tolerance);
        ExpectColour(texture.getPixel({0, 7}), kBlue, c.tolerance);
        // Columns run from 0 to 15, so 16 is the first one outside. A position out of range gives
        // no colour instead of a clamped one.
        EXPECT_FALSE(texture.getPixel({16, 0}).has_value());
        EXPECT_FALSE(texture.getPixel({0, -1}).has_value());
    }
    // Bytes that are no picture and a null stream both make the load return false.
    Texture broken;
    EXPECT_FALSE(broken.loadFromStream(StreamOf("not an image")));
    EXPECT_FALSE(broken.loadFromStream(nullptr));
}

TEST_F(TextureTest, TheDecodedPictureCountsUntilTheUploadAndASecondLoadOfTheStreamKeepsTheGlTexture)
{
    const auto stream = StreamOf(Encode(TopFirstPicture(100, 100, kRed), FileFormat::png));
    Texture texture;
    ASSERT_TRUE(texture.loadFromStream(stream));
    // The pixels take 100 x 100 x 4 = 40,000 bytes. Before the upload they count twice, once
    // decoded and once at their GPU size; after it only the GPU size remains.
    EXPECT_EQ(texture.getMemorySize(), 80000u);
    Gfx::Texture2D* gl = texture.getGLTexture();
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(texture.getMemorySize(), 40000u);
    EXPECT_TRUE(texture.hasGLTexture());

    const GLuint id = gl->id();
    // The texture already shows this stream, so loading it again keeps the GL object and its id.
    ASSERT_TRUE(texture.loadFromStream(stream));
    EXPECT_EQ(texture.getGLTexture()->id(), id);
    // A file's picture can be decoded again, so a read after the upload still answers.
    ExpectColour(texture.getPixel({50, 50}), kRed);

    // Another stream on the core thread replaces the GL texture at once.
    ASSERT_TRUE(texture.loadFromStream(StreamOf(Encode(TopFirstPicture(2, 2, kBlue), FileFormat::png))));
    // The old GL object is gone and the new picture waits for its own upload.
    EXPECT_FALSE(texture.hasGLTexture());
}

// The budget's total follows the texture through replacing loads: each load takes back what the
// previous picture counted, not what the new one will.
TEST_F(TextureTest, TheMemoryBudgetFollowsEveryLoadOfAnotherPicture)
{
    Texture texture;
    // Only from here on does the texture take part in the total that is compared below.
    texture.setMemoryCounted(true);
    // The sides shrink and then grow, so taking back the wrong picture's size would leave the
    // total off in either direction.
    for (const int side : {100, 2, 50}) {
        SCOPED_TRACE(side);
        // The stream counts its file's bytes apart: the total is compared once the stream is gone.
        ASSERT_TRUE(texture.loadFromStream(StreamOf(Encode(TopFirstPicture(side, side, kRed), FileFormat::png))));
        ProcessMemoryCounts();
        // Replaces the side x side picture by a single row, for example 100 x 100 by 100 x 1. This
        // also lets go of the stream, whose bytes would otherwise be in the total.
        texture.loadFromData(Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {side, 1},
                                            std::vector<std::uint8_t>(static_cast<size_t>(side) * 4, 9)));
        ProcessMemoryCounts();
        EXPECT_EQ(GetMemoryUsedBytes(), texture.getMemorySize());
    }
}

TEST_F(TextureTest, APictureSetFromDataKeepsItsPixelsAndEditsThroughTheUpload)
{
    Texture texture;
    texture.loadFromData(Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {20, 30},
                                        std::vector<std::uint8_t>(20 * 30 * 4, 200)));
    ASSERT_NE(texture.getGLTexture(), nullptr);
    ExpectColour(texture.getPixel({19, 29}), {200, 200, 200, 200});

    // The edit comes after an upload, and the next getGLTexture call has to carry it over. There
    // is no file to decode again here, so the kept pixels are the sole source.
    ASSERT_TRUE(texture.setPixel({3, 4}, CoreMath::Colour(1, 2, 3, 4)));
    ASSERT_NE(texture.getGLTexture(), nullptr);
    ExpectColour(texture.getPixel({3, 4}), {1, 2, 3, 4});
    ExpectColour(texture.getPixel({4, 4}), {200, 200, 200, 200});

    // A copy must be complete enough to answer for its size without the original.
    const Texture copy(texture);
    EXPECT_EQ(copy.getSize(), CoreMath::Vector2i(20, 30));
}

// Alphas of at most 0.01 (2 of 255) are the ones the sprite program drops; RGB pictures have none.
TEST_F(TextureTest, APictureTellsWhetherItHasFaintOrClearTexels)
{
    struct Row {
        const char* label;
        Image::PixelFormat format;
        std::vector<std::uint8_t> bytes;
        // True if no texel has an alpha of 1 or 2. A fully clear texel does not count as faint.
        bool noFaint;
        // True if no texel has an alpha of 2 or less, so a faint texel makes this false too. The
        // limit of 0.01 is 2.55 of 255: an alpha of 2 falls below it and 3 does not.
        bool noClear;
    } rows[] = {
        {"opaque and 3 of 255", Image::PixelFormat::RGBA8Unorm, {9, 9, 9, 255, 9, 9, 9, 3}, true, true},
        {"a clear texel", Image::PixelFormat::RGBA8Unorm, {9, 9, 9, 255, 9, 9, 9, 0}, true, false},
        {"a faint texel", Image::PixelFormat::RGBA8Unorm, {9, 9, 9, 255, 9, 9, 9, 2}, false, false},
        {"1 of 255", Image::PixelFormat::RGBA8Unorm, {9, 9, 9, 1, 9, 9, 9, 200}, false, false},
        {"RGB", Image::PixelFormat::RGB8Unorm, {0, 0, 0, 1, 2, 0}, true, true},
        {"one channel", Image::PixelFormat::R8Unorm, {255, 255}, false, false},
    };
    // Not const, because each row's bytes are moved into its picture.
    for (Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Two texels in a row.
        Texture texture;
        // Rows are packed to one byte: two RGB texels are 6 bytes, whereas an alignment of 4 would
        // call for 8.
        texture.loadFromData(Image::Image2D(Image::PixelStorage(1), row.format, {2, 1}, std::move(row.bytes)));
        EXPECT_EQ(texture.hasNoFaintTexel(), row.noFaint);
        EXPECT_EQ(texture.hasNoClearTexel(), row.noClear);
    }
    // An edit is read again at the upload.
    Texture edited;
    edited.loadFromData(Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {2, 1},
                                       std::vector<std::uint8_t>(8, 200)));
    ASSERT_TRUE(edited.hasNoClearTexel());
    // An alpha of 1 makes the second texel faint. The answer is asked for after the upload, which
    // is where the pixels are looked at again.
    ASSERT_TRUE(edited.setPixel({1, 0}, CoreMath::Colour(1, 2, 3, 1)));
    ASSERT_NE(edited.getGLTexture(), nullptr);
    EXPECT_FALSE(edited.hasNoFaintTexel());
}

TEST_F(TextureTest, TexturesFollowTheDefaultQualityUntilSetExplicitly)
{
    const auto stream = StreamOf(Encode(TopFirstPicture(4, 4, kRed), FileFormat::png));
    SetQuality(ImageQuality::smooth);
    Texture following;
    Texture fixed;
    ASSERT_TRUE(following.loadFromStream(stream));
    ASSERT_TRUE(fixed.loadFromStream(stream));
    // The id is remembered to show that a later change of quality alters the filters of the same
    // GL object, without a new one.
    const GLuint id = following.getGLTexture()->id();
    EXPECT_EQ(Testing::Filters2D(id), (std::array<GLint, 2>{GL_LINEAR, GL_LINEAR}));

    // An explicit choice detaches this texture from the default.
    fixed.setSmooth(false);
    SetQuality(ImageQuality::as_is);
    EXPECT_EQ(following.getGLTexture()->id(), id);
    EXPECT_EQ(Testing::Filters2D(id), (std::array<GLint, 2>{GL_NEAREST, GL_NEAREST}));

    // The default is smooth again, so nearest filters on the fixed texture can only come from its
    // own setting.
    SetQuality(ImageQuality::smooth);
    EXPECT_EQ(Testing::Filters2D(fixed.getGLTexture()->id()), (std::array<GLint, 2>{GL_NEAREST, GL_NEAREST}));

    // Decoded on another thread, which must not read the variable: the first upload applies it.
    SetQuality(ImageQuality::as_is);
    Texture decodedElsewhere;
    // Only decoding happens on the worker. The default is picked up by getGLTexture on this
    // thread, after the join.
    std::thread worker([&] { EXPECT_TRUE(decodedElsewhere.loadFromStream(stream)); });
    worker.join();
    EXPECT_EQ(Testing::Filters2D(decodedElsewhere.getGLTexture()->id()), (std::array<GLint, 2>{GL_NEAREST, GL_NEAREST}));
}

TEST_F(TextureTest, ResizeResamplesOrFallsBackAndKeepsThePictureOnFailure)
{
    // A 2 x 1 RGB picture: A then B.
    TopFirstPicture rgb(2, 1);
    rgb.Set(0, 0, kRed);
    rgb.Set(1, 0, kBlue);
    Texture fallback;
    // Encoded with three channels, which is what leads the resize to its fallback.
    ASSERT_TRUE(fallback.loadFromStream(StreamOf(Encode(rgb, FileFormat::png, 3))));
    ASSERT_TRUE(fallback.resize({4, 1}));
    EXPECT_EQ(log.Count("Texture::resize using fallback. pixel_size: 3, cur_format: 3"), 1);
    // The fallback repeats pixels: going from 2 to 4 columns, targets 0 and 1 take source 0, and
    // targets 2 and 3 take source 1.
    const Rgba expected[] = {kRed, kRed, kBlue, kBlue};
    for (int x = 0; x < 4; ++x)
        ExpectColour(fallback.getPixel({x, 0}), expected[x]);

    Texture rgba;
    ASSERT_TRUE(rgba.loadFromStream(StreamOf(Encode(TopFirstPicture(8, 8, kGreen), FileFormat::png))));
    // Asking for the size it already has counts as success.
    ASSERT_TRUE(rgba.resize({8, 8}));
    ASSERT_TRUE(rgba.resize({4, 2}));
    EXPECT_EQ(rgba.getSize(), CoreMath::Vector2i(4, 2));
    ExpectColour(rgba.getPixel({3, 1}), kGreen, 2);

    log.Clear();
    // Taken before the failing call, since a refused resize must leave the size, the memory count
    // and the pixels alike untouched.
    const uint64_t counted = rgba.getMemorySize();
    EXPECT_FALSE(rgba.resize({0, 4}));
    EXPECT_EQ(log.Count("Texture::resize failed"), 1);
    EXPECT_EQ(rgba.getSize(), CoreMath::Vector2i(4, 2));
    EXPECT_EQ(rgba.getMemorySize(), counted);
    ExpectColour(rgba.getPixel({0, 0}), kGreen, 2);
}

TEST_F(TextureTest, GreyPicturesSpreadTheirChannelAndTwoChannelPicturesCannotBeRead)
{
    Texture grey;
    // The single byte becomes red, green and blue, with a full alpha: 77 reads as (77, 77, 77,
    // 255).
    grey.loadFromData(Image::Image2D(Image::PixelStorage(1), Image::PixelFormat::R8Unorm, {1, 1}, {77}));
    ExpectColour(grey.getPixel({0, 0}), {77, 77, 77, 255});
    Texture twoChannels;
    twoChannels.loadFromData(Image::Image2D(Image::PixelStorage(1), Image::PixelFormat::RG8Unorm, {1, 1}, {1, 2}));
    // There is no rule for turning two channels into a colour, so the read gives nothing and logs
    // the channel count.
    EXPECT_FALSE(twoChannels.getPixel({0, 0}).has_value());
    EXPECT_EQ(log.Count("cannot convert format: 2"), 1);
}

TEST_F(TextureTest, SaveAsPngWritesThePictureOrNothing)
{
    const TopFirstPicture picture = TopFirstPicture::Quadrants(4, 2, kRed, kGreen, kBlue, kWhite);
    Texture texture;
    ASSERT_TRUE(texture.loadFromStream(StreamOf(Encode(picture, FileFormat::png))));
    // Uploaded first, so saving has to work at a time when the picture is already on the graphics
    // card.
    ASSERT_NE(texture.getGLTexture(), nullptr);
    ASSERT_TRUE(texture.saveAsPng(L"out.png"));
    const std::optional<std::string> bytes = write.Read("out.png");
    ASSERT_TRUE(bytes.has_value());
    Texture reread;
    ASSERT_TRUE(reread.loadFromStream(StreamOf(*bytes)));
    // Both textures are compared pixel by pixel, and PNG is lossless, so no tolerance is needed.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(reread.getPixel({x, y}), texture.getPixel({x, y})) << x << "," << y;

    // Without a picture the save fails before a file appears, so no empty PNG is left behind.
    Texture empty;
    EXPECT_FALSE(empty.saveAsPng(L"empty.png"));
    EXPECT_FALSE(write.Exists("empty.png"));
    EXPECT_EQ(log.Count("Texture::saveAsPng failed. filepath: 'empty.png'"), 1);
}

TEST_F(TextureTest, AnEmptyPictureMakesNoGlTexture)
{
    Texture texture;
    // Zero columns by 30 rows hold no bytes, and the empty vector matches that. Loading it is
    // allowed; it is getGLTexture that answers with null.
    texture.loadFromData(Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {0, 30}, {}));
    EXPECT_EQ(texture.getGLTexture(), nullptr);
    EXPECT_FALSE(texture.hasGLTexture());
}

}  // namespace
}  // namespace zav
