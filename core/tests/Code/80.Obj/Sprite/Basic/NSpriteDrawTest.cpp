// Backgrounds as drawn: whatever the image's size, a background covers the whole render size.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/GlContext.h"
#include "Support/GlmExpect.h"
#include "Support/RenderScene.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

// Draws a background sprite into a small scene and reads pixels back to see what it covers. The
// fixture stacks a GL context, a 64 x 36 scene, the core variables, a stream loader and the
// texture manager. The test writes an image, creates the background from it, hangs it under the
// scene's root, renders one frame and samples the result.
class NSpriteDrawTest : public Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        scene.emplace(CoreMath::Vector2i(64, 36));
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        CoreHelper::CoreVars().gameplaymode = true;
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CTextureMgr::Create();
    }
    void TearDown() override
    {
        // Teardown runs backwards, so the texture manager goes while the loader, the scene and the
        // GL context still exist.
        CTextureMgr::Destroy();
        loader.reset();
        scene.reset();
        zav::Test::GlTest::TearDown();
    }

    // Fills w * h opaque red pixels of four bytes each (16 x 16 gives 1024 bytes), encodes them as
    // PNG and puts the file where images are looked up by bare name.
    void WriteRed(const std::string& name, int w, int h)
    {
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < w * h; ++i)
            rgba.insert(rgba.end(), {255, 0, 0, 255});
        const Image::Image2D picture(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {w, h}, std::move(rgba));
        const auto png = Image::encodePng(picture);
        ASSERT_TRUE(png);
        game.Write("Data/Images/" + name, std::string(png->begin(), png->end()));
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    std::optional<Testing::RenderScene> scene;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

TEST_F(NSpriteDrawTest, ABackgroundCoversTheRenderSizeStretchedOnlyWhenItsImageDiffers)
{
    // 16 x 16 differs from the 64 x 36 render size and needs an override; the second image matches
    // it and must have none.
    const struct {
        const char* image;
        const wchar_t* name;
        int w, h;
        bool stretched;
    } rows[] = {
        {"small.png", L"small.png", 16, 16, true},
        {"full.png", L"full.png", 64, 36, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.image);
        WriteRed(row.image, row.w, row.h);
        const auto background = NSprite::Create(NType::bg, L"back", row.name);
        ASSERT_TRUE(background);
        const auto& override_size =
            background->GetState().GetComponent<CSpriteAnimationCtrl>().GetData().texture_render_size_override;
        EXPECT_EQ(override_size.has_value(), row.stretched);
        // The optional is empty for the matching image, so it is read only in the stretched case.
        if (row.stretched) {
            EXPECT_EQ(*override_size, CoreMath::Vector2i(64, 36));
        }
        // The bounds equal the render size in both rows, with or without the override.
        EXPECT_EQ(background->GetState().GetComponent<CTransform>().GetBounds(), CoreMath::Vector3f(64, 36, 0));

        auto& children = scene->host.Ents().pRoot->GetState(NStateGetMethod::PUSH).GetComponent<CNode>();
        // The root is emptied so that the frame shows this row's background alone; the previous
        // red one would hide a failure.
        children.GetChildrenMod().clear();
        ASSERT_TRUE(children.AddChild(background));
        ASSERT_TRUE(scene->Frame());
        // Two opposite corners and the middle: (63, 35) is the last pixel of a 64 x 36 frame.
        for (const auto [x, y] : {std::array{0, 0}, std::array{32, 18}, std::array{63, 35}})
            Testing::ExpectNear(scene->Pixel(x, y), glm::ivec4(255, 0, 0, 255));
        // The root lets go of the sprite before the fixture takes down the texture manager and the
        // scene.
        children.GetChildrenMod().clear();
    }
}

}  // namespace
}  // namespace zav
