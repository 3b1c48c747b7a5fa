// The render parent and custom texture commands through script lines, drawn on a GL context: made
// textures shown by sprites, their registry, their refusals, and a group drawn as one picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "EffectsHost.h"
#include "Support/PngFiles.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::ExpectRgba;

// Commands that make or group pictures are run as script lines, drawn, and judged by single pixels
// read back from the frame. Over gives the expected colour of a half-clear picture on what lies
// behind it, and the pixel checks compare against it. The fixture samples the empty background
// before anything is shown, while the last test lays down its own sky so that the colour behind is
// known. Textures made by a command are also looked up in the registry of the system variables.
glm::ivec4 Over(const glm::ivec4& colour, const glm::ivec4& behind, float alpha)
{
    // Adding 0.5 rounds to the nearest value. White at 128/255 over a 30 gives 142.9, so 143,
    // where plain truncation would give 142.
    const auto mix = [&](int i) { return static_cast<int>(colour[i] * alpha + behind[i] * (1.0f - alpha) + 0.5f); };
    return {mix(0), mix(1), mix(2), 255};
}

// GoogleTest builds a new fixture for each test, so textures and sprites of one test are not seen
// by the next.
class TextureCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.WriteImage("frame.png", 40, 40, {0, 0, 255, 255});
        host.WriteImage("star.png", 4, 4, {255, 255, 0, 255});
        host.WriteImage("red.png", 32, 32, {255, 0, 0, 255});
        host.WriteImage("blue.png", 32, 32, {0, 0, 255, 255});
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // drawing being started.
        ASSERT_TRUE(host.StartDrawing());
        host.Draw();
        // Must be read before a test shows anything, since it stands for what lies behind the
        // sprites.
        background = host.Pixel(600, 600);
    }

    // Takes the resolved path, such as /images/badge, not the bare name from the script line. The
    // pointer leads into the registry and is null when nothing is registered there.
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
    // For a rectangle the registry keeps the whole line with the command word and name;
    // textureCreate below keeps only what follows the name.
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
    // The last pixel inside 64 by 32; x = 64 in the next check is the first one outside.
    ExpectRgba(host.Pixel(63, 31), {255, 200, 150, 255});
    ExpectRgba(host.Pixel(64, 10), background);

    // Shown, it is not made again.
    host.ClearLog();
    // The sprite s still shows the texture, so the second creation is refused, and both the
    // registered line and the drawn colour must stay as they were.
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
    // The last two hex digits are the alpha: 80 is 128 of 255. The point is the middle of the 16
    // by 16 square placed at x = 100.
    ExpectRgba(host.Pixel(108, 8), Over({255, 0, 0, 255}, background, 128.0f / 255.0f));

    // A width that is no number is a handled failure here, and the name must not be left in the
    // registry.
    EXPECT_EQ(host.Run(L"textureCreateRect other wide 32 #FF0000"), CommandResult::failure_error_handled);
    EXPECT_EQ(Registered(L"/images/other"), nullptr);
}

TEST_F(TextureCommands, ImagesAreStackedAtTheirOffsets)
{
    host.ClearLog();
    // The images are not loaded yet on the first run, so a plain Run reports loading and
    // RunFetched carries the same line through to success. The creation is logged once for both.
    EXPECT_EQ(host.Run(L"textureCreate badge frame.png star.png 10 12"), CommandResult::async_resource_loading);
    ASSERT_EQ(host.RunFetched(L"textureCreate badge frame.png star.png 10 12"), CommandResult::success);
    EXPECT_EQ(host.LogCount("([Execute_textureCreate: badge])"), 1) << host.Log();
    ASSERT_NE(Registered(L"/images/badge"), nullptr);
    EXPECT_EQ(*Registered(L"/images/badge"), (std::vector<std::wstring>{L"frame.png", L"star.png", L"10", L"12"}));
    ASSERT_EQ(host.RunFetched(L"cg s badge 0 0 0"), CommandResult::success);
    host.Draw();
    host.SaveFrame("texture_create_badge", 0, 0, 40, 40);
    // The 4 by 4 star at offset 10, 12 covers x 10 to 13 and y 12 to 15, so this point is inside
    // it. The next point, 30, 30, has only the frame.
    ExpectRgba(host.Pixel(11, 13), {255, 255, 0, 255});
    ExpectRgba(host.Pixel(30, 30), {0, 0, 255, 255});

    // Each image laid on top needs both an x and a y offset; with one missing, nothing is
    // registered.
    EXPECT_EQ(host.RunFetched(L"textureCreate badge2 frame.png star.png 10"), CommandResult::failure_error_handled);
    EXPECT_EQ(Registered(L"/images/badge2"), nullptr);
}

TEST_F(TextureCommands, ARenderParentDrawsItsChildrenAsOnePicture)
{
    ASSERT_EQ(host.RunFetched(L"cg a red.png 0 0 1"), CommandResult::success);
    // Red covers x 0 to 31 and blue 16 to 47, so they overlap from 16 to 31, with blue in front.
    ASSERT_EQ(host.RunFetched(L"cg b blue.png 16 0 2"), CommandResult::success);
    ASSERT_EQ(host.Run(L"empty g 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"parentChild g a"), CommandResult::success);
    ASSERT_EQ(host.Run(L"parentChild g b"), CommandResult::success);
    // Only the group is made half clear; the children keep their own alpha.
    ASSERT_EQ(host.Run(L"alpha g 128"), CommandResult::success);
    ASSERT_EQ(host.Run(L"timer t 5000 SystemLog \"a\""), CommandResult::success);

    EXPECT_EQ(host.Run(L"asRenderParent g yes"), CommandResult::error_invalid_input);
    host.ClearLog();
    // The list is worked through name by name: the timer is logged as an error, g is still set,
    // and the command as a whole succeeds.
    ASSERT_EQ(host.Run(L"asRenderParent t, g true"), CommandResult::success);
    EXPECT_EQ(host.LogCount("(error) obj: 't' cannot be set asRenderParent"), 1) << host.Log();
    EXPECT_EQ(EffectsHost::Obj(L"g")->GetAbstractState().GetComponent<CRenderable>()._render_type_raw,
              RenderType::render_parent);
    host.Step();
    host.Draw();
    host.SaveFrame("render_parent", 0, 0, 48, 32);
    // If each child were blended on its own, about a quarter of the red would show through the
    // blue at 24, 16. Drawing the group as one picture first and then fading it avoids that.
    const float half = 128.0f / 255.0f;
    // Where the children overlap only the front one shows, at the group's alpha.
    ExpectRgba(host.Pixel(24, 16), Over({0, 0, 255, 255}, background, half));
    ExpectRgba(host.Pixel(8, 16), Over({255, 0, 0, 255}, background, half));

    ASSERT_EQ(host.Run(L"asRenderParent g false"), CommandResult::success);
    EXPECT_EQ(EffectsHost::Obj(L"g")->GetAbstractState().GetComponent<CRenderable>()._render_type_raw,
              RenderType::normal);
}

// Pictures of the PNG kinds a paint program writes besides 8-bit RGBA draw as they look: a white
// snowflake in grey with alpha, a grey ramp, a palette with transparency and 16-bit RGBA.
TEST(PngKindsDrawn, EachLooksAsItsRgbaOriginalOverTheBackground)
{
    using Testing::PngColour;
    using Testing::Rgba;
    // Has to match the colour of sky.png below, as the expected values are computed from it.
    const glm::ivec4 sky{30, 60, 120, 255};
    const int side = 32;
    // Six arms and a faint ring on clear ground, all white.
    const auto snowAlpha = [](int x, int y) -> std::uint8_t {
        // Distances from the point 16, 16. Using the larger of the two makes the outer limit and
        // the ring square.
        const int dx = std::abs(x - 16), dy = std::abs(y - 16);
        if (std::max(dx, dy) > 14)
            return 0;
        // The arms run straight and diagonally, each three pixels wide, and are tested before the
        // ring so that they stay solid where they cross it.
        if (dx <= 1 || dy <= 1 || std::abs(dx - dy) <= 1)
            return 255;
        return std::max(dx, dy) == 7 ? 128 : 0;
    };
    // Pixels are listed row by row from the top, so the x loop has to be the inner one.
    const auto picture = [&](const std::function<Rgba(int, int)>& pixel) {
        std::vector<Rgba> pixels;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                pixels.push_back(pixel(x, y));
        return pixels;
    };
    // The largest value is 31 * 8 = 248, so it fits a byte.
    const auto greyOf = [](int x) { return static_cast<std::uint8_t>(x * 8); };
    const Rgba quadrants[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 128}};
    // The lower half adds 2 and the right half adds 1: 28, 28 gives index 3, the half-clear blue.
    const auto quadrant = [&](int x, int y) { return quadrants[(y >= side / 2) * 2 + (x >= side / 2)]; };
    const auto deep = [](int x, int) { return x < side / 2 ? Rgba{200, 100, 50, 255} : Rgba{10, 20, 30, 128}; };

    EffectsHost host;
    host.WriteImage("sky.png", 64, 64, {30, 60, 120, 255});
    host.WriteFile("Data/Images/snow.png",
                   Testing::PngOfKind(side, side, picture([&](int x, int y) { return Rgba{255, 255, 255, snowAlpha(x, y)}; }),
                                      {PngColour::greyAlpha, 8}));
    host.WriteFile("Data/Images/ramp.png",
                   Testing::PngOfKind(side, side, picture([&](int x, int) { return Rgba{greyOf(x), greyOf(x), greyOf(x), 255}; }),
                                      {PngColour::grey, 8}));
    host.WriteFile("Data/Images/pal.png", Testing::PngOfKind(side, side, picture(quadrant), {PngColour::palette, 4}));
    host.WriteFile("Data/Images/deep.png", Testing::PngOfKind(side, side, picture(deep), {PngColour::rgba, 16}));
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"bg back sky.png"), CommandResult::success) << host.Log();
    int x0 = 0;
    // Pictures 32 wide are set 40 apart, at 0, 40, 80 and 120. The offsets in the pixel checks
    // below start from these.
    for (const wchar_t* name : {L"snow", L"ramp", L"pal", L"deep"}) {
        ASSERT_EQ(host.RunFetched(fmt::format(L"cg {} {}.png {} 0 10", name, name, x0)), CommandResult::success)
            << host.Log();
        x0 += 40;
    }
    host.Step();
    host.Draw();
    host.SaveFrame("png_kinds", 0, 0, 160, 32);
    // A picture that failed to load might only leave an error in the log, so that is checked
    // before the colours.
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();

    const float half = 128.0f / 255.0f;
    const glm::ivec4 white{255, 255, 255, 255};
    ExpectRgba(host.Pixel(16, 16), white);
    ExpectRgba(host.Pixel(16, 3), white);
    // 7 across and 3 down from the centre lies on the ring and off the arms, so alpha is 128. The
    // next point, 4 across and 10 down, touches neither and shows plain sky.
    ExpectRgba(host.Pixel(16 + 7, 16 + 3), Over(white, sky, half));
    ExpectRgba(host.Pixel(16 + 4, 16 + 10), sky);
    ExpectRgba(host.Pixel(0, 0), sky);
    // Both ends and one value between: 0, 104 and 248.
    for (const int x : {0, 13, 31})
        ExpectRgba(host.Pixel(40 + x, 20), {greyOf(x), greyOf(x), greyOf(x), 255});
    ExpectRgba(host.Pixel(80 + 4, 4), {255, 0, 0, 255});
    ExpectRgba(host.Pixel(80 + 28, 4), {0, 255, 0, 255});
    // This palette entry is black with alpha 0, so black here would mean that its transparency was
    // lost.
    ExpectRgba(host.Pixel(80 + 4, 28), sky);
    ExpectRgba(host.Pixel(80 + 28, 28), Over({0, 0, 255, 255}, sky, half));
    ExpectRgba(host.Pixel(120 + 4, 4), {200, 100, 50, 255});
    // The 16-bit alpha must still act as 128 of 255: red becomes 10 mixed with 30, about 20.
    ExpectRgba(host.Pixel(120 + 28, 4), Over({10, 20, 30, 255}, sky, half));
}

}  // namespace
}  // namespace zav
