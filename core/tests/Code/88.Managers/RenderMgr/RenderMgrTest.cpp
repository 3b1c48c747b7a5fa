// The frame's clear and the renderer status check, with and without a current GL context.
#include "Code/88.Managers/RenderMgr/RenderMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/Renderer.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

class RenderMgrGlTest : public Test::GlTest {};

TEST_F(RenderMgrGlTest, RenderClearsTheWindowToBlack)
{
    Gfx::defaultFramebuffer.clearColor({1.0f, 0.0f, 0.0f, 1.0f});
    CRenderMgr render;
    render.Render();

    const Image::Image2D image = Gfx::defaultFramebuffer.read(Gfx::defaultFramebuffer.viewport());
    ASSERT_EQ(image.size(), glm::ivec2(zav::Test::GlContext::Size));
    for (const glm::ivec2 at : {glm::ivec2(0, 0), glm::ivec2(zav::Test::GlContext::Size - 1)}) {
        const std::uint8_t* pixel = image.pixel(at.x, at.y);
        ASSERT_NE(pixel, nullptr);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], 0);
        EXPECT_EQ(pixel[3], 255);
    }
}

TEST_F(RenderMgrGlTest, RenderClearsTheWindowToTheWindowClearColour)
{
    Testing::RecordingApp app;
    CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
    CoreHelper::SysVars().windowClearColour.setCurVal(CoreMath::Colour(255, 0, 51, 255));
    CRenderMgr render;
    render.Render();
    CoreMgr::Destroy();

    const Image::Image2D image = Gfx::defaultFramebuffer.read(Gfx::defaultFramebuffer.viewport());
    const std::uint8_t* pixel = image.pixel(1, 1);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 51);
    EXPECT_EQ(pixel[3], 255);
}

// GL keeps one error until it is read, so each case leaves one pending.
TEST_F(RenderMgrGlTest, TheStatusCheckReportsThePendingErrorWithTheCallingPlaceAndDrainsIt)
{
    const char* const caller = "/somewhere/Zavren/core/src/Code/00.Core/Core.cpp";
    {
        Testing::CheckCapture capture;
        TVCORE_CHECK_RENDERER_STATUS_IMPL(caller, 12);
        EXPECT_EQ(capture.Checks(), 0);
        EXPECT_EQ(capture.Text(), "");
    }

    struct Case {
        const char* name;
        void (*provoke)();
        const char* reported;
    };
    const Case cases[] = {
        {"invalid enum", [] { Gfx::Renderer::setBlendEquation(0x1234, GL_FUNC_ADD); },
         "gl error: GL::Renderer::Error::InvalidEnum\nFILE:Zavren/core/src/Code/00.Core/Core.cpp\nLINE:12"},
        {"invalid value", [] { glLineWidth(-1.0f); },
         "gl error: GL::Renderer::Error::InvalidValue\nFILE:Zavren/core/src/Code/00.Core/Core.cpp\nLINE:12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::CheckCapture capture;
        c.provoke();
        TVCORE_CHECK_RENDERER_STATUS_IMPL(caller, 12);
        EXPECT_EQ(capture.Checks(), 1);
        EXPECT_EQ(capture.Count(c.reported), 1) << capture.Text();
        EXPECT_EQ(capture.Count("FUNCTION:TVCORE_CHECK_RENDERER_STATUS_IMPL"), 1) << capture.Text();
        EXPECT_EQ(Gfx::Renderer::error(), Gfx::Renderer::Error::NoError);
    }
}

// Headless hosts and tests have no context: neither the clear nor the check may touch GL.
TEST(RenderMgrNoContextTest, RenderAndTheStatusCheckDoNothing)
{
    ASSERT_FALSE(Gfx::Context::hasCurrent());
    Testing::CheckCapture capture;
    CRenderMgr::Create();
    CRenderMgr::GetInstance().UpdateAutoShader();
    CRenderMgr::GetInstance().Render();
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    CRenderMgr::Destroy();
    EXPECT_EQ(capture.Checks(), 0);
}

TEST(RenderMgrInitTest, RefusesASizeWithASideOfZeroOrLessAndKeepsTheLastGoodOne)
{
    CRenderMgr render;
    EXPECT_EQ(render.GetRenderSize(), CoreMath::Vector2i(0, 0));
    ASSERT_TRUE(render.Init({320, 180}));
    EXPECT_EQ(render.GetRenderSize(), CoreMath::Vector2i(320, 180));

    for (const CoreMath::Vector2i size : {CoreMath::Vector2i(0, 180), CoreMath::Vector2i(320, 0),
                                          CoreMath::Vector2i(-1, 180), CoreMath::Vector2i(320, -180),
                                          CoreMath::Vector2i(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.x() << "x" << size.y());
        EXPECT_FALSE(render.Init(size));
        EXPECT_EQ(render.GetRenderSize(), CoreMath::Vector2i(320, 180));
    }
    // Sizing again later is allowed.
    EXPECT_TRUE(render.Init({1, 1}));
    EXPECT_EQ(render.GetRenderSize(), CoreMath::Vector2i(1, 1));
}

}  // namespace
}  // namespace zav
