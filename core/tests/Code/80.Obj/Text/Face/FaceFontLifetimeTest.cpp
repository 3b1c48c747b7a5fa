// A face keeps the font its style tag gave it, whoever else lets go of that font.
#include "Code/80.Obj/Text/Face/NFace.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/RenderHost.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// The script host, where style tags are read, with the GL fixture's context to draw in.
class FaceFontLifetimeTest : public zav::Test::GlTest {
protected:
    // The order counts: the GL context comes first, then the script host with both font files in
    // place, then the managers. Both files hold the same bytes, so only the name tells the two
    // fonts apart.
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        host.emplace();
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        host->WriteFile("Data/Fonts/Second.ttf", Testing::FontGame::FontBytes());
        ASSERT_TRUE(host->Start("SystemLog \"start\"\n"));
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        CBufferMgr::Create();
        CShaderMgr::Create().Init();
    }
    // Runs against the order of SetUp. The box goes first, while the managers and the context its
    // faces may rely on still exist.
    void TearDown() override
    {
        box.reset();
        CShaderMgr::Destroy();
        CBufferMgr::Destroy();
        host.reset();
        zav::Test::GlTest::TearDown();
    }

    // Optional, so that the host is built in SetUp after the GL context and not together with the
    // fixture.
    std::optional<Testing::ScriptHost> host;
    std::shared_ptr<NTextbox> box;
};

TEST_F(FaceFontLifetimeTest, AFaceMeasuresAndDrawsInATagFontAfterUnusedFontsAreReleased)
{
    box = std::make_shared<NTextbox>(NType::textbox, L"box");
    sTextbox& state = box->GetState();
    ASSERT_TRUE(state.loadFontFromFile(L"DejaVuSans.ttf"));
    state.getCurFaceInfo().setCharacterSize(32);
    ASSERT_TRUE(box->PushText(L"<textFont Second.ttf>L</>", true, false, false)) << host->Log();
    ASSERT_EQ(state.getNLines().size(), 1u);
    ASSERT_EQ(state.getNLines()[0].size(), 1u);
    // This reference points into the box's lines and is valid only as long as the box lives.
    NFace& face = *state.getNLines()[0][0];
    // A weak pointer watches the font without holding it. Each lock() below is a temporary that
    // lets go at the end of its statement.
    std::weak_ptr<Font> tag_font = face.GetFaceBuffer().getFont();
    ASSERT_FALSE(tag_font.expired());
    ASSERT_NE(tag_font.lock(), state.getCurFaceInfo().getFont());
    // The textbox's own list must not hold the tag font, or its survival below would prove nothing
    // about the face.
    for (const std::shared_ptr<Font>& font : state.fonts)
        ASSERT_NE(font, tag_font.lock());

    CFontMgr::GetInstance().ReleaseUnused(true);
    ASSERT_FALSE(tag_font.expired());
    EXPECT_GT(face.GetFaceBuffer().getGlyph().advance, 0.0f);

    auto target = RenderBuffer::Create(L"faces", {64, 64}, false);
    ASSERT_TRUE(target);
    // On a black ground any pixel with red above 128 comes from the glyph. More than 20 of the
    // 4096 pixels must be covered for the glyph to count as drawn.
    target->BindAndClear(CoreMath::Colour::Black);
    face.GetTransform().SetXY(16.0f, 12.0f);
    face.RenderGlyph(state, target->GetPixelProjection(), 255);
    int covered = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            covered += Testing::RenderHost::TargetPixel(*target, x, y).r > 128 ? 1 : 0;
    EXPECT_GT(covered, 20);

    // The face was the font's last holder besides the cache.
    box.reset();
    CFontMgr::GetInstance().ReleaseUnused(true);
    EXPECT_TRUE(tag_font.expired());
}

}  // namespace
}  // namespace zav
