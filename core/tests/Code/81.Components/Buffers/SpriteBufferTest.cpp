// The sprite buffer: an object's current frame drawn with its colour, mask and effects.
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_AbstractImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/GlmExpect.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/RenderScene.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"
#include "Support/TestEffect.h"
#include "Support/TestEffectProgram.h"

namespace zav {
namespace {

using Testing::TestSprite;

const glm::ivec4 kRed(255, 0, 0, 255);
const glm::ivec4 kGreen(0, 255, 0, 255);
const glm::ivec4 kBlack(0, 0, 0, 255);

using Testing::ExpectNear;

// A 64 x 36 scene with the texture manager on a game folder whose images the tests write.
class SpriteBufferTest : public Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        scene.emplace();
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CTextureMgr::Create();
    }
    void TearDown() override
    {
        CTextureMgr::Destroy();
        loader.reset();
        scene.reset();
        zav::Test::GlTest::TearDown();
    }

    // An image whose left part up to split is one colour and the rest another.
    std::shared_ptr<Texture> Image(const std::string& name, int w, int h, int split, glm::ivec4 left,
                                   glm::ivec4 right)
    {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int i = 0; i < 4; ++i)
                    rgba.push_back(static_cast<std::uint8_t>(x < split ? left[i] : right[i]));
        const Image::Image2D picture(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {w, h}, std::move(rgba));
        const std::optional<std::vector<std::uint8_t>> png = Image::encodePng(picture);
        EXPECT_TRUE(png);
        game.Write("Data/Images/" + name, std::string(png->begin(), png->end()));
        return CTextureMgr::GetInstance().GetResource(NFilepath(L"Images/" + std::wstring(name.begin(), name.end())),
                                                      StreamLifetime::temporary);
    }

    // A sprite at the top-left showing the right half of a 128 x 32 sheet: red on the left, green
    // on the right.
    std::shared_ptr<TestSprite> SheetSprite()
    {
        auto sprite = scene->Add(L"sheet");
        sprite->Place(0, 2, 0);
        const std::shared_ptr<Texture> sheet = Image("sheet.png", 128, 32, 64, kRed, kGreen);
        EXPECT_TRUE(sprite->GetState(NStateGetMethod::PUSH)
                        .GetComponent<CSpriteAnimationCtrl>()
                        .ResetAnimationData(sheet, {0.5f, 0.0f, 0.5f, 1.0f}));
        return sprite;
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    std::optional<Testing::RenderScene> scene;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

TEST_F(SpriteBufferTest, AFrameOfASheetIsDrawnAtItsPixelSize)
{
    auto sprite = SheetSprite();
    EXPECT_EQ(sprite->GetState().GetComponent<CTransform>().GetBounds(), CoreMath::Vector3f(64, 32, 0));
    scene->Frame();
    for (const auto& [x, y] : {std::pair{0, 2}, {63, 2}, {0, 33}, {63, 33}, {32, 17}})
        ExpectNear(scene->Pixel(x, y), kGreen);
    for (const auto& [x, y] : {std::pair{32, 1}, {32, 34}})
        ExpectNear(scene->Pixel(x, y), kBlack);
    EXPECT_EQ(scene->host.Render().GetDrawCount(), 1);

    // Every sprite buffer, and its copies, draws with the cache's one implementation.
    const std::unique_ptr<CComponent> copy = sprite->Buffer().Clone();
    ASSERT_TRUE(sprite->Buffer().GetImpl());
    EXPECT_EQ(sprite->Buffer().GetImpl(), CBufferMgr::GetInstance().GetSpriteBufferImpl());
    EXPECT_EQ(static_cast<CSpriteBuffer&>(*copy).GetImpl(), sprite->Buffer().GetImpl());

    // Without a texture the region has no size.
    sprite->GetState(NStateGetMethod::PUSH).GetComponent<CSpriteAnimationCtrl>().ResetAnimationData(nullptr,
                                                                                                    {0, 0, 1, 1});
    EXPECT_EQ(sprite->GetState().GetComponent<CTransform>().GetBounds(), CoreMath::Vector3f(0, 0, 0));
}

// Each row draws one object that should leave the picture untouched.
TEST_F(SpriteBufferTest, WhatDrawsNothing)
{
    struct Row {
        const char* label;
        std::function<void(TestSprite&)> build;
        const char* check;
    };
    const Row rows[] = {
        {"alpha 0", [](TestSprite& sprite) { sprite.Size(8, 8).Tint({255, 255, 255, 0}); }, nullptr},
        {"no texture", [](TestSprite&) {}, nullptr},
        {"no animation component",
         [](TestSprite& sprite) {
             sprite.Size(8, 8).GetState(NStateGetMethod::PUSH).RemoveComponent<CSpriteAnimationCtrl>();
         },
         "FAILED CHECK: state.HasComponent<CSpriteAnimationCtrl>()"},
        {"a directly drawn effect whose program is not a sprite program",
         [](TestSprite& sprite) {
             sprite.Size(8, 8).GetState(NStateGetMethod::PUSH).GetComponent<CShaderCtrl>().AddShader(
                 std::make_shared<Testing::TestEffect>(L"vn_fadein_alpha",
                                                       std::make_shared<NShader_AbstractImpl>(L"plain")));
         },
         "FAILED CHECK: shader_"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::wstring name(row.label, row.label + std::char_traits<char>::length(row.label));
        auto sprite = scene->Add(name);
        row.build(*sprite);
        Testing::CheckCapture capture;
        scene->Frame();
        EXPECT_EQ(scene->drawLog, std::vector<std::wstring>{name});
        ExpectNear(scene->Pixel(2, 2), kBlack);
        EXPECT_EQ(scene->host.Render().GetDrawCount(), 0);
        EXPECT_EQ(capture.Checks(), row.check ? 1 : 0);
        sprite->setRunState(NRunState::terminated);
    }
}

// The program a sprite needs is built by its first draw; one that fails to build is reported once,
// the sprite is not drawn, and frames go on.
TEST_F(SpriteBufferTest, AProgramThatFailsToBuildIsReportedOnceAndItsSpriteIsNotDrawn)
{
    NShader_SpriteImpl::SetFragmentFilterForTests([](const std::wstring& name, std::string& fragment) {
        if (name == L"NShader_SpritePlainImpl")
            fragment += "\nnot a statement\n";
    });
    auto sprite = scene->Add(L"red");
    sprite->Size(8, 8).Tint({255, 0, 0, 255});
    Testing::CheckCapture capture;
    for (int frame = 0; frame != 3; ++frame) {
        EXPECT_TRUE(scene->Frame());
        EXPECT_EQ(scene->drawLog, std::vector<std::wstring>{L"red"});
        ExpectNear(scene->Pixel(2, 2), kBlack);
    }
    NShader_SpriteImpl::SetFragmentFilterForTests({});
    EXPECT_EQ(capture.Count("Assertion GL::Shader::compile({ vert, frag }) failed at"), 1) << capture.Text();
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

// "vn_fadein_alpha" alone draws with its own program, which samples the whole sheet; with a mask
// bound the frame goes through the pipeline and the effect sees only the frame.
TEST_F(SpriteBufferTest, AFadeEffectDrawsDirectlyUnlessAMaskIsBound)
{
    auto sprite = SheetSprite();
    auto mask = std::make_shared<TestSprite>(L"mask", NType::mask);
    mask->GetState(NStateGetMethod::PUSH)
        .GetComponent<CSpriteAnimationCtrl>()
        .ResetAnimationData(Image("white.png", 64, 36, 64, {255, 255, 255, 255}, {255, 255, 255, 255}),
                            {0, 0, 1, 1});
    sprite->GetState(NStateGetMethod::PUSH)
        .GetComponent<CShaderCtrl>()
        .AddShader(std::make_shared<Testing::TestEffect>(L"vn_fadein_alpha",
                                                         std::make_shared<Testing::TestEffectProgram>()));

    Testing::CheckCapture capture;
    scene->Frame();
    ExpectNear(scene->Pixel(10, 17), kRed);
    ExpectNear(scene->Pixel(50, 17), kGreen);
    EXPECT_EQ(scene->host.Render().GetDrawCount(), 1);

    ASSERT_TRUE(sprite->GetState(NStateGetMethod::PUSH).GetComponent<CMask>().ApplyMask(mask, 0));
    scene->Frame();
    ExpectNear(scene->Pixel(10, 17), kGreen);
    ExpectNear(scene->Pixel(50, 17), kGreen);
    EXPECT_EQ(scene->host.Render().GetDrawCount(), 1);
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

}  // namespace
}  // namespace zav
