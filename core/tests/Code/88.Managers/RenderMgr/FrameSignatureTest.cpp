// The frame signature: a frame that would draw what the last drawn frame drew signs the same, and
// each thing a frame draws from (place, colour, blending, image and frame, the picture in place,
// effects, the objects present, the screen, the window) changes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Support/GlContext.h"
#include "Support/RenderScene.h"
#include "Support/TestEffect.h"
#include "Support/TestEffectProgram.h"

namespace zav {
namespace {

using Testing::RenderScene;
using Testing::TestSprite;

class FrameSignatureTest : public Test::GlTest {};

TEST_F(FrameSignatureTest, AFrameAtRestSignsTheSameAndEachChangeDiffers)
{
    RenderScene scene;
    auto sprite = scene.Add(L"sprite");
    sprite->Size(8, 8).Place(2, 2, 50);
    CRenderMgr& render = scene.host.Render();
    // The record as it stands: a change through it keeps the record, so only the changed value can
    // tell the frames apart.
    NState_Abstract& state = sprite->GetState();
    CSpriteAnimationCtrl& animation = state.GetComponent<CSpriteAnimationCtrl>();
    CRenderable& renderable = state.GetComponent<CRenderable>();
    CColour& colour = state.GetComponent<CColour>();

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"moved", [&] { state.GetComponent<CTransform>().SetXYR(3, 2, 50); }},
        {"another layer", [&] { state.GetComponent<CTransform>().SetXYR(3, 2, 51); }},
        {"tinted", [&] { colour.SetRaw(CoreMath::Colour(255, 0, 0, 255)); }},
        {"fading", [&] { colour.SetAlpha(200); }},
        {"on the camera", [&] { renderable._camera_relationship = CameraRelationship::on_camera; }},
        {"blended otherwise", [&] { renderable.blendMode = *FindBlendPreset(L"BlendAdd"); }},
        {"another frame of its image", [&] { animation.texture_uv_rect = {0.5f, 0.0f, 0.5f, 1.0f}; }},
        {"its picture changed in place",
         [&] { animation.GetCurrentTextureInfo().texture->setPixel({0, 0}, CoreMath::Colour(0, 0, 0, 255)); }},
        {"an effect added",
         [&] {
             state.GetComponent<CShaderCtrl>().AddShader(
                 std::make_shared<Testing::TestEffect>(L"effect", std::make_shared<Testing::TestEffectProgram>()));
         }},
        {"another object", [&] { scene.Add(L"second")->Size(4, 4).Place(20, 2, 50); }},
        {"the object ended", [&] { sprite->setRunState(NRunState::terminated); }},
        {"the screen's colour",
         [&] { scene.host.Vars().screen->GetState().GetComponent<CColour>().SetAlpha(100); }},
        {"the clear colour", [&] { scene.host.Vars().clear.setCurVal(CoreMath::Colour(0, 0, 40, 255)); }},
        {"a screen space started",
         [&] {
             auto stack = scene.host.Vars().screenSpaceStack.getCurVal();
             stack.push_back(std::make_shared<Screenspace>(NType::screenspace, L"menu", Screenspace::Properties{}));
             scene.host.Vars().screenSpaceStack.setCurVal(stack);
         }},
        {"the window's size",
         [&] {
             render.GetWindowFramebuffer().setViewport(CoreMath::Range2Di::fromSize({0, 0}, {40, 20}));
         }},
        {"asked to draw again", [&] { render.RedrawNextFrame(); }},
    };
    EXPECT_TRUE(render.TakeFrameSignature()) << "the first frame";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(render.TakeFrameSignature());
        c.change();
        EXPECT_TRUE(render.TakeFrameSignature());
        // Drawing does not change what the next frame signs.
        ASSERT_TRUE(scene.Frame());
        EXPECT_FALSE(render.TakeFrameSignature());
    }
}

// While drawing is held no object is drawn, so none is signed: a change to one leaves the frame as
// it was, and the frame once drawing is allowed again differs.
TEST_F(FrameSignatureTest, WhileDrawingIsHeldObjectsLeaveTheFrameAsItWas)
{
    RenderScene scene;
    auto sprite = scene.Add(L"sprite");
    sprite->Size(8, 8).Place(2, 2, 50);
    CRenderMgr& render = scene.host.Render();
    ASSERT_TRUE(scene.Frame());
    scene.host.Vars().allow_render.setCurVal(false);
    EXPECT_TRUE(render.TakeFrameSignature()) << "held";
    for (const float x : {3.0f, 4.0f}) {
        sprite->GetState().GetComponent<CTransform>().SetXYR(x, 2, 50);
        scene.Add(L"more" + std::to_wstring(static_cast<int>(x)))->Size(4, 4).Place(20, 2, 50);
        EXPECT_FALSE(render.TakeFrameSignature());
    }
    scene.host.Vars().allow_render.setCurVal(true);
    EXPECT_TRUE(render.TakeFrameSignature());
    EXPECT_FALSE(render.TakeFrameSignature());
}

// The frame loop's draw takes the signature and the plan from one walk of the scene: a frame at
// rest is left undrawn unless forced, and a render filter whose object only the plan finds still
// chooses what that frame draws.
TEST_F(FrameSignatureTest, TheFrameLoopsDrawSignsAndPlansFromOneWalk)
{
    RenderScene scene;
    scene.Add(L"hero")->Size(2, 2).Place(0, 0, 50);
    scene.Add(L"near")->Size(2, 2).Place(10, 0, 50);
    scene.Add(L"far")->Size(2, 2).Place(40, 0, 50);
    CRenderMgr& render = scene.host.Render();
    const auto frame = [&](bool force) {
        scene.drawLog.clear();
        CCameraMgr::GetInstance().RecomputeMatrices();
        const bool drawn = render.RenderIfChanged(force);
        std::sort(scene.drawLog.begin(), scene.drawLog.end());
        return drawn;
    };
    using Names = std::vector<std::wstring>;
    const Names all{L"far", L"hero", L"near"};

    EXPECT_TRUE(frame(false));
    EXPECT_EQ(scene.drawLog, all);
    EXPECT_FALSE(frame(false));
    EXPECT_EQ(scene.drawLog, Names{});
    EXPECT_TRUE(frame(true));
    EXPECT_EQ(scene.drawLog, all);

    scene.host.Vars().render_filter_from_obj.setCurVal({L"hero", 20 * 20, false});
    EXPECT_TRUE(frame(false));
    EXPECT_EQ(scene.drawLog, (Names{L"hero", L"near"}));
    EXPECT_EQ(scene.Pixel(41, 1), glm::ivec4(0, 0, 0, 255));
}

TEST(FrameSignature, APartThatChangesByItselfEqualsNothing)
{
    FrameSignature plain;
    plain.Add(1.0f);
    FrameSignature same = plain;
    EXPECT_TRUE(plain == same);
    same.MarkChanging();
    EXPECT_FALSE(plain == same);
    EXPECT_FALSE(same == same);
}

}  // namespace
}  // namespace zav
