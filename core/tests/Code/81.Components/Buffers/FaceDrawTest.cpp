// Glyph faces drawn through the face buffer and the glyph program into a target, read back.
#include "Code/81.Components/Buffers/FaceBuffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Image/Codec.h"
#include "Support/CheckCapture.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/RenderHost.h"
#include "Support/RenderScene.h"

namespace zav {
namespace {

// Where the tests put the glyph's top-left bitmap pixel.
constexpr float kFaceX = 16.0f;
// Both places are whole numbers, so the casts to int in the tests lose nothing.
constexpr float kFaceY = 12.0f;

// The members depend on each other in the order SetUp makes them: context, scene, fonts, font,
// target, text box. TearDown lets them go in exactly the reverse order.
class FaceDrawTest : public Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        scene.emplace(CoreMath::Vector2i{64, 64});
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        fonts.emplace();
        font = fonts->Get();
        ASSERT_TRUE(font);
        target = RenderBuffer::Create(L"faces", {64, 64}, false);
        ASSERT_TRUE(target);
        textbox.emplace();
    }
    void TearDown() override
    {
        // What lives on the GL context has to go before the base class's TearDown, which therefore
        // runs last.
        textbox.reset();
        target.reset();
        font.reset();
        fonts.reset();
        scene.reset();
        zav::Test::GlTest::TearDown();
    }

    // A white 32 px face of the character at (kFaceX, kFaceY).
    std::shared_ptr<NFace> Face(wchar_t character)
    {
        // No outline is set, so the outline pass draws nothing for this face until a test gives it
        // a thickness.
        auto face = std::make_shared<NFace>();
        CFaceBuffer& buffer = face->GetFaceBuffer();
        buffer.setFont(font);
        buffer.setCharacter(character);
        buffer.setCharacterSize(32);
        face->GetTransform().SetXY(kFaceX, kFaceY);
        return face;
    }

    // The face's shadow pass, then its fill, into the cleared target, as a text box draws it.
    void Draw(NFace& face, int32_t alpha = 255)
    {
        // The target is cleared to black on each call, so a red value of 0 means that nothing was
        // drawn there and no earlier draw shows through.
        target->BindAndClear(CoreMath::Colour::Black);
        // The outline goes first so that the fill covers it where the two overlap.
        face.RenderOutline(*textbox, target->GetPixelProjection(), alpha);
        face.RenderGlyph(*textbox, target->GetPixelProjection(), alpha);
    }

    // Rows count down from the top of the target, so a larger y is lower in the glyph.
    glm::ivec4 Pixel(int x, int y) const { return Testing::RenderHost::TargetPixel(*target, x, y); }
    // The row through the middle of the face's glyph, and the first light pixel from the left on it.
    static int MiddleRow(NFace& face)
    {
        // The fill glyph is fetched by drawing, so Draw must have run before this. A glyph box 26
        // high would give 12 + 13 = row 25.
        return static_cast<int>(kFaceY) + face.GetFaceBuffer().getFillGlyph()->textureRect.height() / 2;
    }
    int StemLeft(int row) const
    {
        // The face must already be drawn across this row: the scan ends at the first pixel of at
        // least half brightness and has no other limit.
        int x = 0;
        while (Pixel(x, row).r < 128)
            ++x;
        return x;
    }

    void WritePng(const std::string& path) const
    {
        const Image::Image2D image = target->GetFramebuffer().read(target->GetFramebuffer().viewport());
        const std::optional<std::vector<std::uint8_t>> png = Image::encodePng(image);
        // A failed assertion returns from this helper alone. The calling test goes on and is
        // marked as failed.
        ASSERT_TRUE(png);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                    static_cast<std::streamsize>(png->size()));
    }

    std::optional<Testing::RenderScene> scene;
    std::optional<Testing::FontGame> fonts;
    std::shared_ptr<Font> font;
    std::unique_ptr<RenderBuffer> target;
    std::optional<sTextbox> textbox;
};

TEST_F(FaceDrawTest, AnLIsDrawnUprightInsideItsGlyphBox)
{
    const std::shared_ptr<NFace> face = Face(L'L');
    Draw(*face);
    WritePng("/tmp/zavren_face_L.png");
    const Glyph* glyph = face->GetFaceBuffer().getFillGlyph();
    ASSERT_NE(glyph, nullptr);
    // The texture's border pixel sits up and left of the face's place.
    const int left = static_cast<int>(kFaceX) - 1;
    // One pixel up from the face's place, so the box starts at row 11, as it starts at column 15.
    const int top = static_cast<int>(kFaceY) - 1;
    const int width = glyph->textureRect.width();
    const int height = glyph->textureRect.height();
    // The whole box has to fit into the 64-pixel target, or the scans below would read past its
    // edge.
    ASSERT_LT(left + width, 64);
    ASSERT_LT(top + height, 64);

    int covered = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The box is half-open: the column left + width and the row top + height are already
            // outside.
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            const glm::ivec4 pixel = Pixel(x, y);
            if (!inside) {
                EXPECT_EQ(pixel.r, 0) << "outside the glyph box at " << x << ", " << y;
            }
            if (pixel.r > 0)
                ++covered;
        }
    }
    EXPECT_GT(covered, 0);
    // The bar runs along the bottom across the whole glyph.
    const int bar = top + height - 3;
    // Two columns are left out at each end to keep clear of the border and the softened edges. For
    // a box 26 high the rows run from 11 to 36, and the bar is read at 34.
    for (int x = left + 2; x < left + width - 2; ++x) {
        EXPECT_GT(Pixel(x, bar).r, 200) << "bar at " << x;
    }
    // An L, not a mirrored or upside-down one: nothing in the top-right quarter.
    for (int y = top; y < top + height / 2; ++y) {
        for (int x = left + width / 2; x < left + width; ++x)
            EXPECT_EQ(Pixel(x, y).r, 0) << "top-right at " << x << ", " << y;
    }
    // Inside the stem at half height the coverage is full, so the exact white is compared and not
    // a threshold.
    EXPECT_EQ(Pixel(left + 2, top + height / 2), glm::ivec4(255, 255, 255, 255));
}

TEST_F(FaceDrawTest, ARedDropShadowShowsRightOfTheStemAndTheStemStaysWhite)
{
    const std::shared_ptr<NFace> face = Face(L'L');
    // The stem is measured on a plain draw. The shadow's red channel is also 255, so on the
    // shadowed picture these scans would take it for the stem.
    Draw(*face);
    const int middle = MiddleRow(*face);
    const int stem_left = StemLeft(middle);
    int stem_right = stem_left;
    while (Pixel(stem_right + 1, middle).r > 128)
        ++stem_right;
    // The stem must be at least two pixels wide, or stem_right - 1, read at the end, would not lie
    // on it.
    ASSERT_GT(stem_right, stem_left);

    CFaceBuffer& buffer = face->GetFaceBuffer();
    buffer.setOutlineThickness(2.0f);
    buffer.setOutlineOffset(3, 3);
    buffer.setOutlineColor(FaceColour::Solid({255, 0, 0, 255}));
    Draw(*face);
    WritePng("/tmp/zavren_face_L_shadow.png");
    // A stroke of 2 moved right by 3: past the stem's right edge, not beside its left one.
    EXPECT_EQ(Pixel(stem_right + 4, middle), glm::ivec4(255, 0, 0, 255));
    // The stroke reaches 2 to each side of the stem and is moved right by 3, so it ends near
    // stem_right + 5 and begins near stem_left + 1. That makes stem_right + 4 red and leaves
    // stem_left - 2 black, where an unmoved outline would have coloured it.
    EXPECT_EQ(Pixel(stem_left - 2, middle), glm::ivec4(0, 0, 0, 255));
    // On the stem the fill lies over the shadow, so no red shows.
    EXPECT_EQ(Pixel(stem_right - 1, middle), glm::ivec4(255, 255, 255, 255));
}

TEST_F(FaceDrawTest, WhatEachPassDraws)
{
    // The last two fields are how many draws of each kind a single Draw call may add.
    struct Row {
        const char* what;
        wchar_t character;
        std::function<void(CFaceBuffer&, sTextbox&)> setup;
        int32_t alpha;
        int fills;
        int outlines;
    };
    const auto outlined = [](CFaceBuffer& face, sTextbox&) { face.setOutlineThickness(2.0f); };
    const auto method2 = [](CFaceBuffer& face, sTextbox& box) {
        face.setOutlineThickness(2.0f);
        box.formatSettings.text_draw_method = 2;
    };
    // In method 2 the outline pass draws the fill as well, so an 'A' counts 0 fills and 1 outline.
    // An offset shadow or a dash brings the separate fill pass back, giving 1 and 1.
    const Row rows[] = {
        {"a letter with an outline", L'A', outlined, 255, 1, 1},
        {"a letter without one", L'A', nullptr, 255, 1, 0},
        {"a tab", L'\t', outlined, 255, 0, 0},
        {"a line feed", L'\n', outlined, 255, 0, 0},
        {"a space, which has no pixels", L' ', outlined, 255, 0, 0},
        {"alpha 0", L'A', outlined, 0, 0, 0},
        {"a fill transparent at the top", L'A',
         [](CFaceBuffer& face, sTextbox&) { face.setFillColor(FaceColour({255, 255, 255, 0}, 0.5f, {255, 255, 255, 255})); },
         255, 0, 0},
        {"method 2: the outline pass draws the fill", L'A', method2, 255, 0, 1},
        {"method 2 with an offset shadow", L'A',
         [&method2](CFaceBuffer& face, sTextbox& box) {
             method2(face, box);
             face.setOutlineOffset(2, 2);
         },
         255, 1, 1},
        {"method 2, a dash", L'-', method2, 255, 1, 1},
    };
    // The renderer's counts are running totals by label. A label not drawn so far is missing from
    // the map and counts as 0.
    const auto count = [this](const std::wstring& label) {
        const auto& counts = scene->host.Render().GetDrawCountsPerName();
        const auto found = counts.find(label);
        return found == counts.end() ? 0 : found->second;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new text box for each row, since the method 2 rows change its settings.
        textbox.emplace();
        const std::shared_ptr<NFace> face = Face(row.character);
        if (row.setup)
            row.setup(face->GetFaceBuffer(), *textbox);
        // The labels are built from the character: 'A' counts as "_A" for the fill and
        // "_A_outline" for the outline.
        const std::wstring label = L"_" + std::wstring(1, row.character);
        // Several rows draw the same letter, so the totals are noted before the draw and the
        // difference is compared.
        const int fills = count(label);
        const int outlines = count(label + L"_outline");
        Testing::CheckCapture checks;
        Draw(*face, row.alpha);
        EXPECT_EQ(count(label) - fills, row.fills);
        EXPECT_EQ(count(label + L"_outline") - outlines, row.outlines);
        // A skipped pass is a normal outcome and must not fail a check.
        EXPECT_EQ(checks.Checks(), 0);
    }

    Testing::CheckCapture checks;
    // A state that is not a text box makes the pass fail one check, and the failure is also put
    // before the user as a message box.
    NState_Abstract not_a_textbox;
    Face(L'A')->RenderGlyph(not_a_textbox, target->GetPixelProjection(), 255);
    EXPECT_EQ(checks.Checks(), 1);
    const auto boxes = scene->host.app.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("FAILED CHECK: stextbox"), std::string::npos);
}

TEST_F(FaceDrawTest, Method2DrawsTheFillInsideItsCentredOutline)
{
    // Drawn once without an outline to find the stem's edge, since a red outline would count as
    // light too.
    const std::shared_ptr<NFace> face = Face(L'L');
    Draw(*face);
    const int middle = MiddleRow(*face);
    const int stem_left = StemLeft(middle);

    textbox->formatSettings.text_draw_method = 2;
    CFaceBuffer& buffer = face->GetFaceBuffer();
    buffer.setOutlineThickness(2.0f);
    buffer.setOutlineColor(FaceColour::Solid({255, 0, 0, 255}));
    Draw(*face);
    WritePng("/tmp/zavren_face_L_method2.png");
    // With no offset the stroke of 2 reaches two pixels left of the stem, so one pixel left of it
    // is red, and one pixel inside it the fill is white on top.
    EXPECT_EQ(Pixel(stem_left - 1, middle), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(Pixel(stem_left + 1, middle), glm::ivec4(255, 255, 255, 255));
}

}  // namespace
}  // namespace zav
