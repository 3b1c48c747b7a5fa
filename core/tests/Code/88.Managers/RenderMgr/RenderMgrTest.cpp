// The render manager: its targets, the frame into the window, the target stack and screenshots.
#include "Code/88.Managers/RenderMgr/RenderMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/Renderer.h"
#include "Support/GlmExpect.h"
#include "Support/ReportCapture.h"
#include "Support/GlContext.h"
#include "Support/RecordingApp.h"
#include "Support/RenderHost.h"
#include "Support/RenderScene.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::RenderHost;

// Drives the render manager through whole frames on a real GL context and judges it by pixels read
// back from its targets and from the window. Init builds the targets and leaves the main one alone
// on the stack; a push copies the current picture into another target, the matching pop composites
// it back, and Render scales the main target into the window between bars. Tests that expect
// something to be kept first change the clear colour, so that an unwanted clear would be visible.
// The filter test and the last test run without a context.
constexpr glm::ivec4 kRed(255, 0, 0, 255);
constexpr glm::ivec4 kGreen(0, 255, 0, 255);
constexpr glm::ivec4 kBlue(0, 0, 255, 255);

using Testing::ExpectNear;

// Lets one constant serve both as the colour to draw and as the pixel to expect; both sides use
// the range 0 to 255.
CoreMath::Colour ColourOf(const glm::ivec4& c)
{
    return CoreMath::Colour(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                            static_cast<float>(c.a));
}

class RenderMgrGlTest : public Test::GlTest {};

TEST_F(RenderMgrGlTest, InitWithAnotherSizeThanTheViewportIsRefusedAndKeepsTheTargets)
{
    RenderHost host({32, 16});
    const std::shared_ptr<RenderBuffer> main = host.Render().GetBufferMain();
    // Init accepts only the size held in viewport_size, so this value is chosen to differ from the
    // 1280 x 720 requested below.
    CoreHelper::CoreVars().viewport_size = {1920, 1080};
    ReportCapture capture;
    EXPECT_FALSE(host.Render().Init(1280, 720));
    EXPECT_EQ(capture.Count("FAILED CHECK: (size.x == render_w && size.y == render_h)"), 1) << capture.Text();
    // A refused Init must not have replaced anything: the same main target object is still in use,
    // at its old size.
    EXPECT_EQ(host.Render().GetBufferMain(), main);
    EXPECT_EQ(host.Render().GetRenderSize(), CoreMath::Vector2i(32, 16));
}

TEST_F(RenderMgrGlTest, InitAgainResetsTheStackToTheNewMainTarget)
{
    RenderHost host({32, 16});
    CRenderMgr& render = host.Render();
    // Puts a second entry on the stack, so that the single entry found after Init shows a real
    // reset.
    render.BindBufferForRendering(render.GetBufferScreen());
    // Holding the old target keeps it alive, so the new one cannot get the same address and the
    // comparison below is reliable.
    const std::shared_ptr<RenderBuffer> old_main = render.GetBufferMain();
    // Sets a function other than the expected one, so GL_LEQUAL at the end can only come from
    // Init.
    Gfx::Renderer::setDepthFunction(Gfx::Renderer::DepthFunction::Less);
    ASSERT_TRUE(render.Init(32, 16));
    ASSERT_EQ(render.GetBoundBuffers().size(), 1u);
    EXPECT_EQ(render.GetBoundBuffers().back(), render.GetBufferMain());
    EXPECT_NE(render.GetBufferMain(), old_main);
    for (const auto& target : {render.GetBufferScreen(), render.GetBufferSpare00(), render.GetBufferSpare01(),
                               render.GetBufferShaderAuto(), render.GetBufferSparePublic()}) {
        ASSERT_TRUE(target);
        EXPECT_EQ(target->GetSize(), CoreMath::Vector2i(32, 16));
    }
    EXPECT_TRUE(render.GetBufferSpare00()->HasDepth());
    EXPECT_TRUE(render.GetBufferSpare01()->HasDepth());
    EXPECT_FALSE(render.GetBufferMain()->HasDepth());
    GLint function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    EXPECT_EQ(function, GL_LEQUAL);
}

TEST_F(RenderMgrGlTest, ASizeWithASideOfZeroOrLessIsRefusedAndTheLastGoodOneKept)
{
    RenderHost host({32, 16});
    for (const CoreMath::Vector2i size : {CoreMath::Vector2i(0, 180), CoreMath::Vector2i(320, 0),
                                          CoreMath::Vector2i(-1, 180), CoreMath::Vector2i(320, -180)}) {
        SCOPED_TRACE(testing::Message() << size.x() << "x" << size.y());
        // The viewport takes the bad size too, so the comparison with it passes and the check on
        // the sides is the one that refuses.
        CoreHelper::CoreVars().viewport_size = size;
        ReportCapture capture;
        EXPECT_FALSE(host.Render().Init(size.x(), size.y()));
        EXPECT_EQ(capture.Count("FAILED CHECK: size.x != 0 && size.y != 0"), 1) << capture.Text();
        EXPECT_EQ(host.Render().GetRenderSize(), CoreMath::Vector2i(32, 16));
    }
    // One pixel is the smallest size accepted, and the refusals before it do not stop a later good
    // Init.
    CoreHelper::CoreVars().viewport_size = {1, 1};
    EXPECT_TRUE(host.Render().Init(1, 1));
    EXPECT_EQ(host.Render().GetRenderSize(), CoreMath::Vector2i(1, 1));
}

// 32 x 16 in the 64 x 64 window: scale 2, the picture from y 16 to 48, bars above and below.
TEST_F(RenderMgrGlTest, AFrameShowsTheClearedPictureBetweenBarsOfTheWindowClearColour)
{
    RenderHost host({32, 16});
    host.Vars().clear.setCurVal(ColourOf(kGreen));
    host.Vars().windowClearColour.setCurVal(ColourOf(kRed));
    EXPECT_TRUE(host.Render().Render());
    ExpectNear(RenderHost::WindowPixel(32, 8), kRed);
    ExpectNear(RenderHost::WindowPixel(32, 56), kRed);
    ExpectNear(RenderHost::WindowPixel(32, 32), kGreen);
    // These four probes sit on both sides of each edge: rows 16 and 47 are the first and last of
    // the picture, rows 15 and 48 the nearest rows of the bars. A picture shifted by one row would
    // fail.
    ExpectNear(RenderHost::WindowPixel(0, 16), kGreen);
    ExpectNear(RenderHost::WindowPixel(63, 47), kGreen);
    ExpectNear(RenderHost::WindowPixel(0, 15), kRed);
    ExpectNear(RenderHost::WindowPixel(63, 48), kRed);
    // The frame has to leave the stack as it found it, with the main target alone.
    EXPECT_EQ(host.Render().GetBoundBuffers().size(), 1u);

    // Without rendering the main target keeps its picture, still shown between the bars.
    host.Vars().allow_render.setCurVal(false);
    // Blue appears nowhere else in this test, so a clear of the main target in spite of the hold
    // would show.
    host.Vars().clear.setCurVal(ColourOf(kBlue));
    EXPECT_FALSE(host.Render().Render());
    ExpectNear(RenderHost::TargetPixel(*host.Render().GetBufferMain(), 5, 5), kGreen);
    ExpectNear(RenderHost::WindowPixel(32, 32), kGreen);
    ExpectNear(RenderHost::WindowPixel(32, 8), kRed);
}

// The picture is drawn upright: the main target's top-left pixel lands at the area's top-left.
TEST_F(RenderMgrGlTest, TheWindowShowsTheMainTargetUpright)
{
    RenderHost host({32, 16});
    host.Vars().windowClearColour.setCurVal(ColourOf(kRed));
    CRenderMgr& render = host.Render();
    render.GetBufferMain()->Clear(ColourOf(kGreen));
    // A blue top-left quarter, copied in through a pushed target.
    const std::shared_ptr<RenderBuffer>& screen = render.GetBufferScreen();
    render.BindBufferForRendering(screen);
    glEnable(GL_SCISSOR_TEST);
    // The target is 16 rows high, so GL rows 8 to 15 are its upper half, and 16 of its 32 columns
    // are the left half. GL clears respect the scissor, which limits the blue to that quarter.
    glScissor(0, 8, 16, 8);  // GL rows count from the bottom
    screen->Clear(ColourOf(kBlue));
    // Has to be off again before the pop, or the composite would be cut to the same rectangle.
    glDisable(GL_SCISSOR_TEST);
    render.FinishBufferForRendering(screen, std::nullopt, CoreMath::Colour::White, {}, BlendMode::BlendNone());
    // With rendering held, Render shows the main target as it stands instead of clearing the
    // prepared picture first.
    host.Vars().allow_render.setCurVal(false);
    render.Render();
    // At scale 2 below a bar of 16 rows, window pixel (2, 18) shows target pixel (1, 1), and (2,
    // 45) shows (1, 14). An upside-down picture would have blue at the second place, a mirrored
    // one at (61, 18).
    ExpectNear(RenderHost::WindowPixel(2, 18), kBlue);
    ExpectNear(RenderHost::WindowPixel(61, 18), kGreen);
    ExpectNear(RenderHost::WindowPixel(2, 45), kGreen);
}

TEST(RenderMgrWindowFilterTest, OnlyAScaledPictureIsSmoothedAndOnlyWhileTheQualityIsSmooth)
{
    struct Case {
        float scale;
        bool smooth;
        bool linear;
    };
    // 1920 x 1080 and 1000 x 1000 windows scale a 1280 x 720 picture; 1280 x 720 does not.
    const Case cases[] = {
        {1.5f, true, true}, {0.78125f, true, true}, {1.5f, false, false}, {1.0f, true, false}, {1.0f, false, false},
    };
    // The choice depends on these two values alone, so it is tested without a window or a context.
    for (const Case& c : cases)
        EXPECT_EQ(CRenderMgr::BufferImpl::UsesLinearFilter(c.scale, c.smooth), c.linear)
            << c.scale << " " << c.smooth;
}

TEST_F(RenderMgrGlTest, BeforeAnyInitRenderOnlyClearsTheWindow)
{
    RenderHost host({32, 16});
    host.Vars().windowClearColour.setCurVal(CoreMath::Colour(255, 0, 51, 255));
    // A second manager beside the host's, on which Init is not called, so it has no targets to
    // show.
    CRenderMgr fresh;
    ReportCapture capture;
    EXPECT_FALSE(fresh.Render());
    // Having no targets yet is an ordinary state here: Render returns false but reports no failed
    // check.
    EXPECT_EQ(capture.Checks(), 0);
    ExpectNear(RenderHost::WindowPixel(1, 1), {255, 0, 51, 255});
    ExpectNear(RenderHost::WindowPixel(32, 32), {255, 0, 51, 255});
}

TEST_F(RenderMgrGlTest, APushedTargetStartsAsACopyAndIsCompositedBackWhenPopped)
{
    RenderHost host({32, 16});
    CRenderMgr& render = host.Render();
    const std::shared_ptr<RenderBuffer>& main = render.GetBufferMain();
    const std::shared_ptr<RenderBuffer>& screen = render.GetBufferScreen();
    // A push clears to "clear" before the copy: a failed copy would show it.
    host.Vars().clear.setCurVal(ColourOf(kBlue));

    // Three different channel values, so that swapped channels would show as well as a failed
    // copy.
    main->Clear(CoreMath::Colour(10, 200, 30, 255));
    render.BindBufferForRendering(screen);
    ASSERT_EQ(render.GetBoundBuffers().size(), 2u);
    ExpectNear(RenderHost::TargetPixel(*screen, 4, 4), {10, 200, 30, 255});
    render.FinishBufferForRendering(screen, std::nullopt, CoreMath::Colour::White, {}, BlendMode::BlendAlpha());
    ExpectNear(RenderHost::TargetPixel(*main, 4, 4), {10, 200, 30, 255});
    ExpectNear(RenderHost::TargetPixel(*main, 31, 15), {10, 200, 30, 255});

    // A blue layer at alpha 128 over red.
    main->Clear(ColourOf(kRed));
    render.BindBufferForRendering(screen);
    // Replaces the red copied in by the push, so the whole layer is blue before it is composited.
    screen->Clear(ColourOf(kBlue));
    render.FinishBufferForRendering(screen, std::nullopt, CoreMath::Colour(255, 255, 255, 128), {},
                                    BlendMode::BlendAlpha());
    ASSERT_EQ(render.GetBoundBuffers().size(), 1u);
    // The tint's alpha is 128 / 255, about 0.502: red keeps 255 * 0.498 = 127 and blue gains 255 *
    // 0.502 = 128. The main target itself stays opaque.
    ExpectNear(RenderHost::TargetPixel(*main, 16, 8), {127, 0, 128, 255});
}

TEST_F(RenderMgrGlTest, MismatchedPopsAreReportedAndLeaveOnlyTheMainTarget)
{
    RenderHost host({32, 16});
    CRenderMgr& render = host.Render();
    const std::shared_ptr<RenderBuffer>& main = render.GetBufferMain();
    // The pops below pass a black tint with blending off, so a composite that went ahead would
    // turn this red black.
    main->Clear(ColourOf(kRed));
    host.Vars().clear.setCurVal(ColourOf(kBlue));

    struct Case {
        const char* name;
        // Null where nothing is to be pushed, which leaves the main target as the only entry when
        // the pop comes.
        std::shared_ptr<RenderBuffer> pushed;
        std::function<void()> pop;
        const char* check;
    };
    const Case cases[] = {
        {"another target than the top", render.GetBufferScreen(),
         [&] {
             render.FinishBufferForRendering(render.GetBufferSpare00(), std::nullopt, CoreMath::Colour(0, 0, 0, 255),
                                             {}, BlendMode::BlendNone());
         },
         "FAILED CHECK: buffer_.get() == buffer_current.get()"},
        {"only the main target", nullptr,
         [&] {
             render.FinishBufferForRendering(main, std::nullopt, CoreMath::Colour(0, 0, 0, 255), {},
                                             BlendMode::BlendNone());
         },
         "FAILED CHECK: _bound_buffers.size() >= 2"},
        // The marker of an empty range still pops the automatic shader's target.
        {"an empty automatic-shader range", render.GetBufferShaderAuto(),
         [&] { render.FinishAutoShaderForRendering(std::numeric_limits<float>::min()); },
         "FAILED CHECK: last_rendered_layer != std::numeric_limits<float>::min()"},
    };
    // The cases share one manager, so each relies on the one before it having left only the main
    // target on the stack.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pushed)
            render.BindBufferForRendering(c.pushed);
        ReportCapture capture;
        c.pop();
        EXPECT_EQ(capture.Checks(), 1);
        EXPECT_EQ(capture.Count(c.check), 1) << capture.Text();
        // A pop that names the wrong target still removes the top entry, while the main target is
        // not removed even when it is the one named.
        ASSERT_EQ(render.GetBoundBuffers().size(), 1u);
        EXPECT_EQ(render.GetBoundBuffers().back(), main);
        ExpectNear(RenderHost::TargetPixel(*main, 16, 8), kRed);
    }
}

TEST_F(RenderMgrGlTest, AScreenshotHoldsTheMainTargetAtRenderSizeWithoutBars)
{
    RenderHost host({32, 16});
    host.Vars().clear.setCurVal(ColourOf(kGreen));
    host.Vars().windowClearColour.setCurVal(ColourOf(kRed));
    host.Render().Render();
    const std::shared_ptr<Texture> shot = host.Render().GetScreenshot();
    ASSERT_TRUE(shot);
    // The size is that of the render picture, not of the 64 x 64 window it is shown in.
    ASSERT_EQ(shot->getSize(), CoreMath::Vector2i(32, 16));
    ASSERT_TRUE(shot->GetImageData());
    const Image::Image2D& image = *shot->GetImageData();
    // Corners are included because red bars, had they been captured, would appear at the edges
    // first.
    for (const glm::ivec2 at : {glm::ivec2(0, 0), glm::ivec2(31, 15), glm::ivec2(16, 8), glm::ivec2(0, 15)}) {
        const std::uint8_t* pixel = image.pixel(at.x, at.y);
        ASSERT_NE(pixel, nullptr);
        ExpectNear({pixel[0], pixel[1], pixel[2], pixel[3]}, kGreen);
    }
}

// 32 x 32 in the 64 x 64 window: scale 2 and no bars. A frame that draws nothing shows the cleared
// picture without copying it; the first object drawn is copied in, and a frame without rendering
// still shows the kept picture.
TEST_F(RenderMgrGlTest, TheWindowShowsThePictureWhetherOrNotAnythingWasDrawnIntoIt)
{
    Testing::RenderScene scene({32, 32});
    scene.host.Vars().clear.setCurVal(ColourOf(kGreen));
    scene.host.Vars().windowClearColour.setCurVal(ColourOf(kRed));
    // The first probe lies where the object will be, the others in three corners and at (40, 40),
    // beyond the object. Red at a corner would mean a bar or a window clear left uncovered.
    const auto expect_window = [](const glm::ivec4& inside, const glm::ivec4& outside) {
        ExpectNear(RenderHost::WindowPixel(16, 16), inside);
        for (const glm::ivec2 at : {glm::ivec2(0, 0), glm::ivec2(63, 63), glm::ivec2(63, 0), glm::ivec2(40, 40)})
            ExpectNear(RenderHost::WindowPixel(at.x, at.y), outside);
    };
    ASSERT_TRUE(scene.Frame());
    expect_window(kGreen, kGreen);

    // Covers 4 to 12 in the picture on both axes, so 8 to 24 in the window at scale 2. The probe
    // at (16, 16) is inside and (40, 40) is outside.
    scene.Add(L"blue")->Size(8, 8).Place(4, 4, 90).Tint(ColourOf(kBlue));
    ASSERT_TRUE(scene.Frame());
    expect_window(kBlue, kGreen);

    scene.host.Vars().allow_render.setCurVal(false);
    // Both clear colours are red now, so a clear of either the picture or the window that stayed
    // visible would fail the probes.
    scene.host.Vars().clear.setCurVal(ColourOf(kRed));
    EXPECT_FALSE(scene.Frame());
    expect_window(kBlue, kGreen);
}

// Headless hosts and tests have no context: the manager touches no GL.
TEST(RenderMgrNoContextTest, RenderAndTheStatusCheckDoNothing)
{
    // The rest proves nothing if an earlier test left a context current, so this precondition
    // stops the test at once.
    ASSERT_FALSE(Gfx::Context::hasCurrent());
    ReportCapture capture;
    CRenderMgr::Create();
    // Called before any Init and without a context, it must return without reporting a failed
    // check.
    CRenderMgr::GetInstance().UpdateAutoShader();
    EXPECT_FALSE(CRenderMgr::GetInstance().Render());
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    CRenderMgr::Destroy();
    // Counts over the whole life of the manager, its creation and destruction included.
    EXPECT_EQ(capture.Checks(), 0);
}

}  // namespace
}  // namespace zav
