// The shader-side image transition, made directly on a sprite and drawn on a GL context: the
// cross-fade and the rule wipe, its end, its checks and its saved time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ImageTransition/NShader_ImageTransition.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::ExpectRgba;

CShaderCtrl& EffectsOf(const std::shared_ptr<NObj>& obj)
{
    return obj->GetAbstractState().GetComponent<CShaderCtrl>();
}

CSpriteAnimationCtrl& AnimationOf(const std::shared_ptr<NObj>& obj)
{
    return obj->GetAbstractState().GetComponent<CSpriteAnimationCtrl>();
}

class ImageTransition : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.WriteImage("red.png", 32, 32, {255, 0, 0, 255});
        host.WriteImage("blue.png", 32, 32, {0, 0, 255, 255});
        host.WriteImage("b.png", 32, 32, {0, 255, 0, 255});
        host.WriteImage("clear.png", 32, 32, {255, 255, 255, 0});
        host.WriteImage("clear2.png", 32, 32, {0, 0, 0, 0});
        host.WriteImage("big.png", 8, 8, {0, 0, 255, 255});
        host.WriteImage("small.png", 4, 4, {255, 0, 0, 255});
        // Rule value 0 on the left half, 255 on the right.
        host.WritePng("halves.png", 32, 32, [](int x, int) {
            return Testing::Rgba{static_cast<std::uint8_t>(x < 16 ? 0 : 255), 0, 0, 255};
        });
        ASSERT_TRUE(host.StartDrawing());
    }

    std::shared_ptr<NObj> Sprite(const wchar_t* image)
    {
        EXPECT_EQ(host.RunFetched(std::wstring(L"cg s ") + image + L" 0 0 0"), CommandResult::success);
        return EffectsHost::Obj(L"s");
    }

    EffectsHost host;
};

TEST_F(ImageTransition, HalfWayTheCrossFadeIsTwoThirdsDestination)
{
    const auto s = Sprite(L"red.png");
    ASSERT_TRUE(EffectsOf(s).SetShader(NShader_ImageTransition::Create(s, L"blue.png", L"", 1000, false), nullptr));
    host.Step(1.0);
    host.Steps(49, 10.0);
    host.Step(9.0);
    host.Draw();
    host.SaveFrame("image_transition_half_way", 0, 0, 32, 32);
    ExpectRgba(host.Pixel(16, 16), {85, 0, 170, 255});
    host.Steps(60, 10.0);
    EXPECT_TRUE(EffectsOf(s).GetActiveShaders().empty());
    EXPECT_EQ(AnimationOf(s).getAnimationName(), L"blue.png");
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), {0, 0, 255, 255});
}

TEST_F(ImageTransition, ARuleValueEqualToTheProgressAlreadyShowsTheDestination)
{
    const auto s = Sprite(L"red.png");
    ASSERT_TRUE(
        EffectsOf(s).SetShader(NShader_ImageTransition::Create(s, L"blue.png", L"halves.png", 1000, false), nullptr));
    // Not yet advanced: t is 0, and the left half's rule value is 0.
    host.Draw();
    ExpectRgba(host.Pixel(8, 16), {0, 0, 255, 255});
    ExpectRgba(host.Pixel(24, 16), {255, 0, 0, 255});
}

TEST_F(ImageTransition, TwoTransparentPicturesStayTransparent)
{
    host.Draw();
    const glm::ivec4 background = host.Pixel(16, 16);
    const auto s = Sprite(L"clear.png");
    ASSERT_TRUE(EffectsOf(s).SetShader(NShader_ImageTransition::Create(s, L"clear2.png", L"", 1000, false), nullptr));
    host.Steps(50, 10.0);
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), background);
}

TEST_F(ImageTransition, ZeroDurationSizesAndAnimations)
{
    auto s = Sprite(L"red.png");
    ASSERT_TRUE(EffectsOf(s).SetShader(NShader_ImageTransition::Create(s, L"blue.png", L"", 0, false), nullptr));
    host.Step();
    EXPECT_EQ(AnimationOf(s).getAnimationName(), L"blue.png");

    // A destination of another size makes nothing.
    s = Sprite(L"small.png");
    host.ClearLog();
    EXPECT_FALSE(NShader_ImageTransition::Create(s, L"big.png", L"", 1000, false));
    EXPECT_EQ(host.LogCount("(error) source texture size: 4 x 4 != dest texture size: 8 x 8"), 1) << host.Log();

    // A named animation: its first image during the transition, then it plays.
    s = Sprite(L"red.png");
    host.Sys().animationRes.getCurValMod().el[L"anim"] =
        SysVars::AnimRes{0, {L"1", L"x3", L"b.png", L"100"}, {L"b.png"}, 0};
    ASSERT_TRUE(EffectsOf(s).SetShader(NShader_ImageTransition::Create(s, L"anim", L"", 100, false), nullptr));
    host.Steps(12, 10.0);
    EXPECT_EQ(AnimationOf(s).getAnimationName(), L"anim");
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), {0, 255, 0, 255});
}

TEST_F(ImageTransition, ARestoredTransitionKeepsWholeMilliseconds)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<NShader_ImageTransition _name=\"vn_imageTransition\" _target_name=\"s\" "
                                "dest_texture_name_in_images=\"blue.png\" alpha_texture_name_in_images=\"\" "
                                "duration_ms=\"5000.5\" passed_ms=\"1234.9\" sync_cmd=\"false\" "
                                "src_script_idx=\"0\"/>"));
    Sprite(L"red.png");
    const std::unique_ptr<NShader> restored = NShader_ImageTransition::CreateFromData(doc.first_child());
    ASSERT_TRUE(restored);
    EXPECT_DOUBLE_EQ(static_cast<NShader_ImageTransition&>(*restored).GetPassedMs(), 1234.0);
}

}  // namespace
}  // namespace zav
