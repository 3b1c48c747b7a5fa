// The render parent and custom texture commands through script lines, drawn on a GL context: made
// textures shown by sprites, their registry, their refusals, and a group drawn as one picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "EffectsHost.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::ExpectRgba;

glm::ivec4 Over(const glm::ivec4& colour, const glm::ivec4& behind, float alpha)
{
    const auto mix = [&](int i) { return static_cast<int>(colour[i] * alpha + behind[i] * (1.0f - alpha) + 0.5f); };
    return {mix(0), mix(1), mix(2), 255};
}

class TextureCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.WriteImage("frame.png", 40, 40, {0, 0, 255, 255});
        host.WriteImage("star.png", 4, 4, {255, 255, 0, 255});
        host.WriteImage("red.png", 32, 32, {255, 0, 0, 255});
        host.WriteImage("blue.png", 32, 32, {0, 0, 255, 255});
        ASSERT_TRUE(host.StartDrawing());
        host.Draw();
        background = host.Pixel(600, 600);
    }

    const std::vector<std::wstring>* Registered(const std::wstring& path)
    {
        const SysVars::CustomTextures& textures = host.Sys().customTextures.getCurVal();
        const auto found = textures.find(path);
        return found == textures.end() ? nullptr : &found->second;
    }

    EffectsHost host;
    glm::ivec4 background;
};

TEST_F(TextureCommands, ARectangleOfOneColourIsShownAndRegistered)
{
    const std::vector<std::wstring> line{L"textureCreateRect", L"my_texture", L"64", L"32",
                                         L"255",               L"200",        L"150", L"255"};
    ASSERT_EQ(host.Run(L"textureCreateRect my_texture 64 32 255 200 150 255"), CommandResult::success);
    ASSERT_NE(Registered(L"/images/my_texture"), nullptr);
    EXPECT_EQ(*Registered(L"/images/my_texture"), line);
    ASSERT_EQ(host.RunFetched(L"cg s my_texture 0 0 0"), CommandResult::success);
    const TextureInfo info =
        EffectsHost::Obj(L"s")->GetAbstractState().GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo();
    EXPECT_EQ(info.render_size, CoreMath::Vector2i(64, 32));
    host.Draw();
    ExpectRgba(host.Pixel(10, 10), {255, 200, 150, 255});
    ExpectRgba(host.Pixel(63, 31), {255, 200, 150, 255});
    ExpectRgba(host.Pixel(64, 10), background);

    // Shown, it is not made again.
    host.ClearLog();
    EXPECT_EQ(host.Run(L"textureCreateRect my_texture 64 32 #FF000080"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(warning) cannot create custom texture: '/images/my_texture'. previous creation still "
                            "in use"),
              1)
        << host.Log();
    EXPECT_EQ(*Registered(L"/images/my_texture"), line);
    host.Draw();
    ExpectRgba(host.Pixel(10, 10), {255, 200, 150, 255});

    ASSERT_EQ(host.Run(L"textureCreateRect half 16 16 #FF000080"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg h half 100 0 0"), CommandResult::success);
    host.Draw();
    ExpectRgba(host.Pixel(108, 8), Over({255, 0, 0, 255}, background, 128.0f / 255.0f));

    EXPECT_EQ(host.Run(L"textureCreateRect other wide 32 #FF0000"), CommandResult::failure_error_handled);
    EXPECT_EQ(Registered(L"/images/other"), nullptr);
}

TEST_F(TextureCommands, ImagesAreStackedAtTheirOffsets)
{
    host.ClearLog();
    EXPECT_EQ(host.Run(L"textureCreate badge frame.png star.png 10 12"), CommandResult::async_resource_loading);
    ASSERT_EQ(host.RunFetched(L"textureCreate badge frame.png star.png 10 12"), CommandResult::success);
    EXPECT_EQ(host.LogCount("([Execute_textureCreate: badge])"), 1) << host.Log();
    ASSERT_NE(Registered(L"/images/badge"), nullptr);
    EXPECT_EQ(*Registered(L"/images/badge"), (std::vector<std::wstring>{L"frame.png", L"star.png", L"10", L"12"}));
    ASSERT_EQ(host.RunFetched(L"cg s badge 0 0 0"), CommandResult::success);
    host.Draw();
    host.SaveFrame("texture_create_badge", 0, 0, 40, 40);
    ExpectRgba(host.Pixel(11, 13), {255, 255, 0, 255});
    ExpectRgba(host.Pixel(30, 30), {0, 0, 255, 255});

    EXPECT_EQ(host.RunFetched(L"textureCreate badge2 frame.png star.png 10"), CommandResult::failure_error_handled);
    EXPECT_EQ(Registered(L"/images/badge2"), nullptr);
}

TEST_F(TextureCommands, ARenderParentDrawsItsChildrenAsOnePicture)
{
    ASSERT_EQ(host.RunFetched(L"cg a red.png 0 0 1"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg b blue.png 16 0 2"), CommandResult::success);
    ASSERT_EQ(host.Run(L"empty g 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"parentChild g a"), CommandResult::success);
    ASSERT_EQ(host.Run(L"parentChild g b"), CommandResult::success);
    ASSERT_EQ(host.Run(L"alpha g 128"), CommandResult::success);
    ASSERT_EQ(host.Run(L"timer t 5000 SystemLog \"a\""), CommandResult::success);

    EXPECT_EQ(host.Run(L"asRenderParent g yes"), CommandResult::error_invalid_input);
    host.ClearLog();
    ASSERT_EQ(host.Run(L"asRenderParent t, g true"), CommandResult::success);
    EXPECT_EQ(host.LogCount("(error) obj: 't' cannot be set asRenderParent"), 1) << host.Log();
    EXPECT_EQ(EffectsHost::Obj(L"g")->GetAbstractState().GetComponent<CRenderable>()._render_type_raw,
              RenderType::render_parent);
    host.Step();
    host.Draw();
    host.SaveFrame("render_parent", 0, 0, 48, 32);
    const float half = 128.0f / 255.0f;
    // Where the children overlap only the front one shows, at the group's alpha.
    ExpectRgba(host.Pixel(24, 16), Over({0, 0, 255, 255}, background, half));
    ExpectRgba(host.Pixel(8, 16), Over({255, 0, 0, 255}, background, half));

    ASSERT_EQ(host.Run(L"asRenderParent g false"), CommandResult::success);
    EXPECT_EQ(EffectsHost::Obj(L"g")->GetAbstractState().GetComponent<CRenderable>()._render_type_raw,
              RenderType::normal);
}

}  // namespace
}  // namespace zav
