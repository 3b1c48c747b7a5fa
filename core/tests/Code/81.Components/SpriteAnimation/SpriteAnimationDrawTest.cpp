// A transition as drawn through the sprite buffer: the cross-fade's mix and the rule image's wipe.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/GlContext.h"
#include "Support/RenderScene.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

// The scene and the loader are optionals because they can only be built once the base SetUp has
// run, and must be gone before the base TearDown.
class SpriteAnimationDrawTest : public Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        scene.emplace();
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        CoreHelper::CoreVars().gameplaymode = true;
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CTextureMgr::Create();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the texture manager goes first, while the
        // loader and the scene still exist.
        CTextureMgr::Destroy();
        loader.reset();
        scene.reset();
        zav::Test::GlTest::TearDown();
    }

    // Pixel x of the picture has the colour pick(x).
    template <typename Pick>
    void WriteImage(const std::string& name, int w, int h, Pick pick)
    {
        // The colour depends on x alone, so all rows are equal. The bytes go in row by row, four
        // to a pixel, w * h * 4 in total.
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (const std::uint8_t channel : pick(x))
                    rgba.push_back(channel);
        const Image::Image2D picture(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {w, h}, std::move(rgba));
        const auto png = Image::encodePng(picture);
        ASSERT_TRUE(png);
        game.Write("Data/Images/" + name, std::string(png->begin(), png->end()));
    }

    // A 16 x 16 sprite at (8, 8) half way through a transition from red to blue.
    CSpriteAnimationCtrl& HalfWay(const std::wstring& rule)
    {
        using Rgba = std::array<std::uint8_t, 4>;
        WriteImage("red.png", 16, 16, [](int) { return Rgba{255, 0, 0, 255}; });
        WriteImage("blue.png", 16, 16, [](int) { return Rgba{0, 0, 255, 255}; });
        // The rule is a ramp from black to full red: column 0 holds 0 and column 15 holds 15 * 17
        // = 255.
        WriteImage("rule.png", 16, 1, [](int x) { return Rgba{static_cast<std::uint8_t>(x * 17), 0, 0, 255}; });
        auto sprite = scene->Add(L"sprite");
        sprite->Place(8, 8, 0);
        auto& ctrl = sprite->GetState(NStateGetMethod::PUSH).GetComponent<CSpriteAnimationCtrl>();
        EXPECT_TRUE(ctrl.loadTextureFromFile(L"red.png"));
        EXPECT_TRUE(ctrl.StartImageTransition(L"blue.png", rule, 1000, false));
        // 500 of the 1000 ms give the progress of 0.5 that both tests rely on.
        ctrl.Update(500);
        EXPECT_FLOAT_EQ(ctrl.GetTransitionProgress(), 0.5f);
        return ctrl;
    }

    // Compares red, green and blue; the alpha of the expected colour is not looked at.
    static void ExpectNear(const glm::ivec4& actual, const glm::ivec4& expected, int tolerance)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i << " of (" << actual.r << ", "
                                                           << actual.g << ", " << actual.b << ")";
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    std::optional<Testing::RenderScene> scene;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

TEST_F(SpriteAnimationDrawTest, HalfWayThroughACrossFadeTheNewImageLiesOverTheOld)
{
    HalfWay(L"");
    ASSERT_TRUE(scene->Frame());
    // The mix is one third red to two thirds blue, not half and half. Blue at 0.5 over red at 0.5
    // gives 127.5 blue and 63.75 red with a coverage of 0.75; divided by 0.75 that is 170 and 85.
    ExpectNear(scene->Pixel(16, 16), {85, 0, 170, 255}, 3);
}

TEST_F(SpriteAnimationDrawTest, HalfWayThroughARuleWipeTheDarkSideHasChanged)
{
    HalfWay(L"rule.png");
    ASSERT_TRUE(scene->Frame());
    // The sprite starts at x = 8, so these pixels lie on rule columns 0, 2 and 3, with values up
    // to 51, well below the half-way mark.
    for (const int x : {8, 10, 11})
        ExpectNear(scene->Pixel(x, 16), {0, 0, 255, 255}, 3);
    // These are rule columns 12, 14 and 15, with values from 204 up, which the wipe has not
    // reached. The columns around the moving edge are left unchecked.
    for (const int x : {20, 22, 23})
        ExpectNear(scene->Pixel(x, 16), {255, 0, 0, 255}, 3);
}

}  // namespace
}  // namespace zav
