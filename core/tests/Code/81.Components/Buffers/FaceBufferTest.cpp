// The face buffer's values and glyph fetches, and the face colour's saved form.
#include "Code/81.Components/Buffers/FaceBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/FontGame.h"

namespace zav {
namespace {

// Each test gets its own buffer cache and a loaded font. TearDown drops the test's font handle
// before the cache is destroyed, and the core variables are reset last.
class FaceBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreHelper::CoreVars(true);
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        CBufferMgr::Create();
        font = fonts.Get();
        ASSERT_TRUE(font);
    }
    void TearDown() override
    {
        font.reset();
        CBufferMgr::Destroy();
        CoreHelper::CoreVars(true);
    }

    // A face of 'A' at 32 px in DejaVu Sans, its glyphs fetched.
    CFaceBuffer FetchedFace()
    {
        // The values set here are the baseline for the dirty-flag rows: 'A', size 32, with style
        // and outline left at their defaults. The fetch at the end leaves the face clean, so a
        // later change can be seen.
        CFaceBuffer face;
        face.setFont(font);
        face.setCharacter(L'A');
        face.setCharacterSize(32);
        face.ensureGeometryUpdate();
        return face;
    }

    // Declared before the font handle, so on destruction the handle goes first and the font's
    // owner after it.
    Testing::FontGame fonts;
    std::shared_ptr<Font> font;
};

TEST_F(FaceBufferTest, OnlyAChangeOfWhatTheGlyphsDependOnMarksTheFaceDirty)
{
    // A bare font with nothing loaded will do, because setting it compares handles and no glyph is
    // fetched from it.
    std::shared_ptr<Font> other = std::make_shared<Font>();
    struct Row {
        const char* what;
        std::function<void(CFaceBuffer&)> set;
        bool dirty;
    };
    // The first five rows set what FetchedFace already holds, and the sixth is refused, so none of
    // them may mark the face. Colours, offsets and positions do not choose a glyph, so changing
    // them must not cost a new fetch either.
    const Row rows[] = {
        {"same character", [](CFaceBuffer& f) { f.setCharacter(L'A'); }, false},
        {"same font", [this](CFaceBuffer& f) { f.setFont(font); }, false},
        {"same size", [](CFaceBuffer& f) { f.setCharacterSize(32); }, false},
        {"same style", [](CFaceBuffer& f) { f.setTextStyle(FaceStyle::Regular); }, false},
        {"same thickness", [](CFaceBuffer& f) { f.setOutlineThickness(0.0f); }, false},
        {"refused size", [](CFaceBuffer& f) { f.setCharacterSize(0); }, false},
        {"fill colour", [](CFaceBuffer& f) { f.setFillColor(FaceColour::Solid({255, 0, 0, 255})); }, false},
        {"outline colour", [](CFaceBuffer& f) { f.setOutlineColor(FaceColour::Solid({255, 0, 0, 255})); }, false},
        {"outline offset", [](CFaceBuffer& f) { f.setOutlineOffset(3, 3); }, false},
        {"base position", [](CFaceBuffer& f) { f.setBasePos(4.0f, 5.0f); }, false},
        {"auto-indent offset", [](CFaceBuffer& f) { f.setAutoIndentOffset(7); }, false},
        {"character", [](CFaceBuffer& f) { f.setCharacter(L'B'); }, true},
        {"font", [&other](CFaceBuffer& f) { f.setFont(other); }, true},
        {"size", [](CFaceBuffer& f) { f.setCharacterSize(33); }, true},
        {"style", [](CFaceBuffer& f) { f.setTextStyle(FaceStyle::Bold); }, true},
        {"thickness", [](CFaceBuffer& f) { f.setOutlineThickness(1.5f); }, true},
    };
    // Takes in the message that the refused size logs.
    Testing::LogCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new clean face for each row, since the flag set by one row would otherwise hide the
        // result of the next.
        CFaceBuffer face = FetchedFace();
        ASSERT_FALSE(face.isGeometryDirty());
        row.set(face);
        EXPECT_EQ(face.isGeometryDirty(), row.dirty);
    }
}

TEST_F(FaceBufferTest, ASizeOutsideOneTo2048IsRefusedWithItsValueAndTheOldSizeStays)
{
    struct Row {
        int32_t size;
        bool accepted;
    };
    // Both ends of the range are covered: 0 and 2049 are refused, 1 and 2048 accepted.
    const Row rows[] = {{0, false}, {-5, false}, {99999999, false}, {2049, false}, {1, true}, {2048, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        Testing::LogCapture log;
        CFaceBuffer face;
        // The valid size set first gives a refusal something to preserve: after 2049 the face must
        // still report 24.
        ASSERT_TRUE(face.setCharacterSize(24));
        EXPECT_EQ(face.setCharacterSize(row.size), row.accepted);
        EXPECT_EQ(face.getCharacterSize(), row.accepted ? row.size : 24);
        EXPECT_EQ(log.Count("invalid char size: " + std::to_string(row.size)), row.accepted ? 0 : 1);
    }
}

TEST_F(FaceBufferTest, AnOutlineThicknessIsKeptBetweenZeroAnd256)
{
    struct Row {
        float given;
        float kept;
    };
    // Infinity falls to 0 like NaN and is not cut to 256, while the finite 300 is. The fraction of
    // 2.7 is kept here and is dropped only when the outline glyph is fetched.
    const Row rows[] = {{2.7f, 2.7f},
                        {-1.0f, 0.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                        {std::numeric_limits<float>::infinity(), 0.0f},
                        {300.0f, 256.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        CFaceBuffer face;
        face.setOutlineThickness(row.given);
        EXPECT_EQ(face.getOutlineThickness(), row.kept);
    }
}

TEST_F(FaceBufferTest, GlyphsComeFromTheFontAtTheFacesSizeStyleAndTruncatedStroke)
{
    CFaceBuffer face = FetchedFace();
    // Addresses are compared, not values: the face must hand out the font's own stored glyph for
    // this character, size, weight and stroke, not a copy.
    EXPECT_EQ(&face.getGlyph(), &font->getGlyph(L'A', 32, false, 0.0f));
    EXPECT_EQ(face.getFillGlyph(), &face.getGlyph());
    EXPECT_EQ(face.getOutlineGlyph(), nullptr);

    face.setTextStyle(FaceStyle::Bold);
    face.setOutlineThickness(2.7f);
    face.ensureGeometryUpdate();
    // Even with an outline set, getGlyph gives the fill glyph at stroke 0. The outline is a second
    // glyph, fetched at the thickness without its fraction, so 2.7 asks for 2.0.
    EXPECT_EQ(&face.getGlyph(), &font->getGlyph(L'A', 32, true, 0.0f));
    EXPECT_EQ(face.getFillGlyph(), &face.getGlyph());
    EXPECT_EQ(face.getOutlineGlyph(), &font->getGlyph(L'A', 32, true, 2.0f));
    // Bold widens the advance by one pixel over the regular glyph of the same size.
    EXPECT_EQ(face.getFillGlyph()->advance, font->getGlyph(L'A', 32, false, 0.0f).advance + 1.0f);

    Testing::CheckCapture checks;
    CFaceBuffer fontless;
    fontless.setCharacter(L'A');
    // Without a font each of the two calls fails one check of its own, hence the count of 2. The
    // getter still returns a usable reference, to the shared empty glyph.
    EXPECT_EQ(&fontless.getGlyph(), &CFaceBuffer::EmptyGlyph());
    fontless.ensureGeometryUpdate();
    // The face stays dirty after the failed fetch, so the update is still owed.
    EXPECT_TRUE(fontless.isGeometryDirty());
    EXPECT_EQ(checks.Checks(), 2);
    EXPECT_EQ(checks.Count("FAILED CHECK: font"), 1);
    EXPECT_EQ(checks.Count("FAILED CHECK: _font"), 1);

    // A font without a character also gives the empty glyph.
    CFaceBuffer empty;
    empty.setFont(font);
    EXPECT_EQ(&empty.getGlyph(), &CFaceBuffer::EmptyGlyph());
}

TEST_F(FaceBufferTest, AFontOnlyAFaceHoldsOutlivesAReleaseOfUnusedFonts)
{
    CFaceBuffer face = FetchedFace();
    const float advance = face.getGlyph().advance;
    const std::weak_ptr<Font> weak = font;
    // With the test's own handle gone, the face is what keeps the font from being released as
    // unused.
    font.reset();
    CFontMgr::GetInstance().ReleaseUnused(true);
    ASSERT_FALSE(weak.expired());

    // 'W' has not been fetched before, so the font must still be able to make a new glyph after
    // the release, not merely return a stored one.
    face.setCharacter(L'W');
    face.ensureGeometryUpdate();
    ASSERT_NE(face.getFillGlyph(), nullptr);
    EXPECT_TRUE(face.getFillGlyph()->texture);
    face.setCharacter(L'A');
    EXPECT_EQ(face.getGlyph().advance, advance);

    // Assigning an empty face drops the last outside handle, so the same release call now frees
    // the font.
    face = CFaceBuffer();
    CFontMgr::GetInstance().ReleaseUnused(true);
    EXPECT_TRUE(weak.expired());
}

TEST(FaceColourTest, AGradientSavesAndLoadsAndAMissingStopReadsAsTheTop)
{
    const FaceColour gradient({255, 255, 255, 255}, 0.35f, {0, 0, 0, 128});
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("getFillColor");
    gradient.SaveToData(node);
    EXPECT_EQ(FaceColour::CreateFromData(node), gradient);

    // The missing stop reads as 0, which differs from the 1 of a default-constructed colour.
    node.remove_attribute("colour0_stop");
    EXPECT_EQ(FaceColour::CreateFromData(node).colour0_stop, 0.0f);

    Testing::CheckCapture checks;
    // An empty node gives white at both ends with the stop at 0, not the black-to-white default,
    // and fails two checks on the way.
    EXPECT_EQ(FaceColour::CreateFromData(pugi::xml_node()),
              FaceColour(CoreMath::Colour::White, 0.0f, CoreMath::Colour::White));
    EXPECT_EQ(checks.Checks(), 2);

    EXPECT_EQ(FaceColour(), FaceColour(CoreMath::Colour::Black, 1.0f, CoreMath::Colour::White));
    // The factor scales the alphas alone and does not round: 255 * 0.5 = 127.5 and 128 * 0.5 = 64,
    // with the colours and the stop unchanged.
    EXPECT_EQ(gradient.WithAlphaFactor(0.5f), FaceColour({255, 255, 255, 127.5f}, 0.35f, {0, 0, 0, 64}));
}

}  // namespace
}  // namespace zav
