// The font manager and the glyphs of DejaVu Sans (the font the build stages with the sample game).
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/LogCapture.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

// Reads the font in binary mode, because text mode may change bytes on some platforms. A file that
// cannot be opened gives an empty string, not an error.
std::string FontBytes()
{
    std::ifstream in(ZAVREN_TEST_FONT, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each test gets its own game folder with one real font and one file that is not a font, a stream
// loader over that folder, a font manager and the loaded font. The members log and loader are set
// up per test, so counts of logged lines start from nothing.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Engine variables, file caches and the memory budget are global state, so they are reset
        // before the managers are made and a previous test cannot influence this one.
        CoreHelper::CoreVars(true);
        NHelperXML::ResetFileCachesForTests();
        ResetMemoryBudget();
        game.Write("Data/Fonts/DejaVuSans.ttf", FontBytes());
        game.Write("Data/Fonts/broken.ttf", "not a font at all");
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CFontMgr::Create();
        // The path is given without the Data folder that the file was written under; the loader
        // resolves it from there.
        font = CFontMgr::GetInstance().GetResource(NFilepath(L"Fonts/DejaVuSans.ttf"), StreamLifetime::temporary);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        // The test lets go of its font before the manager is destroyed, and the loader goes last,
        // the reverse of the order in SetUp.
        font.reset();
        CFontMgr::Destroy();
        loader.reset();
        CoreHelper::CoreVars(true);
        ResetMemoryBudget();
    }

    static std::shared_ptr<Font> Get(const wchar_t* path)
    {
        return CFontMgr::GetInstance().GetResource(NFilepath(path), StreamLifetime::temporary);
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    Testing::LogCapture log;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
    std::shared_ptr<Font> font;
};

TEST_F(FontTest, TheManagerSharesLoadedFontsAndTriesFailedOnesAgain)
{
    // The pool key ignores case and the missing leading slash, so this spelling finds the font
    // loaded in SetUp as Fonts/DejaVuSans.ttf.
    EXPECT_EQ(Get(L"fonts/dejavusans.ttf"), font);
    EXPECT_EQ(font->GetStream()->GetFilepath().GetFilepathFromTop(), L"/fonts/dejavusans.ttf");
    EXPECT_EQ(CFontMgr::GetInstance().GetMemoryUsage(), 0u);

    // A failure is not remembered: each request tries again and logs its own line, so the count
    // equals the request number.
    for (int request = 1; request <= 2; ++request) {
        EXPECT_EQ(Get(L"Fonts/missing.ttf"), nullptr);
        EXPECT_EQ(log.Count("[GetResource] loadFromStream FAILED. filepath: '/fonts/missing.ttf'"), request);
    }
    EXPECT_EQ(Get(L"Fonts/broken.ttf"), nullptr);
    EXPECT_EQ(log.Count("font unreadable: '/fonts/broken.ttf': no font face"), 1);
    EXPECT_EQ(CFontMgr::GetInstance().GetSupportedExtensions(), (std::set<std::wstring>{L"ttf", L"otf"}));
}

TEST_F(FontTest, AGlyphTextureHasAnEmptyBorderAroundItsBitmap)
{
    const Glyph& a = font->getGlyph(U'A', 32, false, 0.0f);
    ASSERT_EQ(a.hasBitmap, 1);
    ASSERT_NE(a.texture, nullptr);
    const CoreMath::Vector2i size = a.texture->getSize();
    // Texture, texture rectangle and bounds agree in size, and all three include the one pixel
    // border checked below.
    EXPECT_EQ(size, CoreMath::Vector2i(a.textureRect.w, a.textureRect.h));
    EXPECT_EQ(a.bounds.w, static_cast<float>(size.x()));
    EXPECT_EQ(a.bounds.h, static_cast<float>(size.y()));
    // A negative y means the glyph's top lies above the baseline, here by less than the character
    // size of 32.
    EXPECT_GT(a.bounds.y, -32.0f);
    EXPECT_LT(a.bounds.y, 0.0f);
    EXPECT_EQ(a.textureCoords, CoreMath::Rect<float>(0, 0, 1, 1));

    const std::optional<Image::Image2D>& image = a.texture->GetImageData();
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->format(), Image::PixelFormat::R8Unorm);
    int inner = 0;
    for (int y = 0; y < size.y(); ++y) {
        for (int x = 0; x < size.x(); ++x) {
            // R8Unorm has one byte per pixel, so the byte pointed to is the whole value.
            const std::uint8_t value = *image->pixel(x, y);
            const bool border = x == 0 || y == 0 || x == size.x() - 1 || y == size.y() - 1;
            if (border)
                EXPECT_EQ(value, 0) << x << "," << y;
            else
                inner += value != 0;
        }
    }
    // Without this check a completely blank texture would pass the border test.
    EXPECT_GT(inner, 0);
    // The same request is the same cached glyph.
    EXPECT_EQ(&font->getGlyph(U'A', 32, false, 0.0f), &a);
}

TEST_F(FontTest, SpacesBoldOutlinesAndMissingCharacters)
{
    const Glyph& space = font->getGlyph(U' ', 32, false, 0.0f);
    EXPECT_EQ(space.hasBitmap, 0);
    EXPECT_EQ(space.texture, nullptr);
    EXPECT_GT(space.advance, 0.0f);

    const Glyph& plain = font->getGlyph(U'A', 32, false, 0.0f);
    const Glyph& bold = font->getGlyph(U'A', 32, true, 0.0f);
    // Bold widens both advances by exactly one pixel.
    EXPECT_EQ(bold.advance, plain.advance + 1.0f);
    EXPECT_EQ(bold.verticalAdvance, plain.verticalAdvance + 1.0f);

    const Glyph& outlined = font->getGlyph(U'A', 32, false, 2.0f);
    EXPECT_NE(&outlined, &plain);
    ASSERT_NE(outlined.texture, nullptr);
    // Taking off the border, one pixel on each side, gives the bitmap width. The bounds are 6
    // wider than that: the 2 of the border, as for a plain glyph, and 4 more, twice the outline
    // thickness of 2. A rectangle 30 wide would mean a bitmap of 28 and bounds of 34.
    const float bitmapWidth = static_cast<float>(outlined.textureRect.w - 2);
    EXPECT_EQ(outlined.bounds.w, bitmapWidth + 6.0f);
    EXPECT_GT(outlined.textureRect.w, plain.textureRect.w);

    // Two different characters the font lacks give the same object, so the cache does not keep one
    // glyph per missing code point.
    EXPECT_EQ(&font->getGlyph(0x4E00, 32, false, 0.0f), &font->getGlyph(0x4E01, 32, false, 0.0f));
}

TEST_F(FontTest, MetricsForASize)
{
    // A zero on either side means there is no neighbour, so no kerning applies.
    EXPECT_EQ(font->getKerning(0, U'V', 32), CoreMath::Vector2f(0, 0));
    EXPECT_EQ(font->getKerning(U'A', 0, 32), CoreMath::Vector2f(0, 0));
    // DejaVu Sans kerns "AV" tighter.
    EXPECT_LT(font->getKerning(U'A', U'V', 32).x(), 0.0f);
    EXPECT_GT(font->getLineSpacing(32), 32.0f);
    EXPECT_GT(font->getUnderlinePosition(32), 0.0f);
    EXPECT_GT(font->getUnderlineThickness(32), 0.0f);
    EXPECT_FALSE(font->getFontSupportsVertical());

    // A font that never loaded anything answers with zeros, so callers can ask for metrics without
    // checking first.
    Font empty;
    EXPECT_EQ(empty.getLineSpacing(32), 0.0f);
    EXPECT_EQ(empty.getKerning(U'A', U'V', 32), CoreMath::Vector2f(0, 0));
}

}  // namespace
}  // namespace zav
