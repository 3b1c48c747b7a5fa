// Glyph faces drawn through the face buffer and the glyph program into a target, read back.
#include "Code/81.Components/Buffers/FaceBuffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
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
constexpr float kFaceY = 12.0f;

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
        target->BindAndClear(CoreMath::Colour::Black);
        face.RenderOutline(*textbox, target->GetPixelProjection(), alpha);
        face.RenderGlyph(*textbox, target->GetPixelProjection(), alpha);
    }

    glm::ivec4 Pixel(int x, int y) const { return Testing::RenderHost::TargetPixel(*target, x, y); }

    void WritePng(const std::string& path) const
    {
        const Image::Image2D image = target->GetFramebuffer().read(target->GetFramebuffer().viewport());
        const std::optional<std::vector<std::uint8_t>> png = Image::encodePng(image);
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
    const int top = static_cast<int>(kFaceY) - 1;
    const int width = glyph->textureRect.width();
    const int height = glyph->textureRect.height();
    ASSERT_LT(left + width, 64);
    ASSERT_LT(top + height, 64);

    int covered = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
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
    for (int x = left + 2; x < left + width - 2; ++x) {
        EXPECT_GT(Pixel(x, bar).r, 200) << "bar at " << x;
    }
    // An L, not a mirrored or upside-down one: nothing in the top-right quarter.
    for (int y = top; y < top + height / 2; ++y) {
        for (int x = left + width / 2; x < left + width; ++x)
            EXPECT_EQ(Pixel(x, y).r, 0) << "top-right at " << x << ", " << y;
    }
    EXPECT_EQ(Pixel(left + 2, top + height / 2), glm::ivec4(255, 255, 255, 255));
}

TEST_F(FaceDrawTest, ARedDropShadowShowsRightOfTheStemAndTheStemStaysWhite)
{
    const std::shared_ptr<NFace> face = Face(L'L');
    Draw(*face);
    const int middle = static_cast<int>(kFaceY) + face->GetFaceBuffer().getFillGlyph()->textureRect.height() / 2;
    int stem_right = static_cast<int>(kFaceX);
    while (Pixel(stem_right + 1, middle).r > 128)
        ++stem_right;
    ASSERT_GT(stem_right, static_cast<int>(kFaceX));

    CFaceBuffer& buffer = face->GetFaceBuffer();
    buffer.setOutlineThickness(2.0f);
    buffer.setOutlineOffset(3, 3);
    buffer.setOutlineColor(FaceColour::Solid({255, 0, 0, 255}));
    Draw(*face);
    WritePng("/tmp/zavren_face_L_shadow.png");
    EXPECT_EQ(Pixel(stem_right + 2, middle), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(Pixel(stem_right - 1, middle), glm::ivec4(255, 255, 255, 255));
}

}  // namespace
}  // namespace zav
