// The renderer status checks and the debug outlines.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Platform/Gfx/Renderer.h"
#include "Support/ReportCapture.h"
#include "Support/DebugOutputCapture.h"
#include "Support/GlContext.h"
#include "Support/RecordingApp.h"
#include "Support/RenderHost.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::RecordingApp;
using Testing::RenderHost;

// Hands the checks a sequence of GL errors instead of GL's queue, and counts the reads.
class InjectedErrors {
public:
    explicit InjectedErrors(std::vector<GLenum> errors) : _errors(std::move(errors))
    {
        SetRendererErrorSourceForTests([this]() -> uint32_t {
            ++reads;
            return _next < _errors.size() ? _errors[_next++] : GL_NO_ERROR;
        });
    }
    ~InjectedErrors() { SetRendererErrorSourceForTests({}); }

    int reads = 0;

private:
    std::vector<GLenum> _errors;
    size_t _next = 0;
};

// A core with one engine state under a shell of the given type, the calling thread as core thread,
// and a release entry that counts the releases of unused resources.
class StatusCheckTest : public ::testing::Test {
protected:
    void Start(int appType)
    {
        app = std::make_unique<RecordingApp>(appType);
        CoreHelper::CoreVars(true);
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        CoreHelper::CoreVars().app_type = appType;
        CoreMgr::Create(app.get()).vnstates.push_back(std::make_shared<VNState>());
        SetReleaseEntry(ReleaseSlot::textures, this, [this](bool force) {
            ++releases;
            EXPECT_FALSE(force);
        });
    }
    void TearDown() override
    {
        RemoveReleaseEntry(ReleaseSlot::textures, this);
        if (CoreMgr::Exists())
            CoreMgr::Destroy();
        CoreHelper::CoreVars(true);
    }

    std::unique_ptr<RecordingApp> app;
    int releases = 0;
};

TEST_F(StatusCheckTest, EveryQueuedErrorIsReportedOnceInOrder)
{
    Start(3);
    // As __FILE__ gives it.
    const char* const caller = "Zavren/core/src/Code/00.Core/Core.cpp";
    // A place's first report goes to a box, later ones to the debugger: one first, so all are in order.
    {
        InjectedErrors warm_up({GL_INVALID_VALUE});
        CheckRendererStatusAlways(caller, 12);
    }
    struct Case {
        std::vector<GLenum> errors;
        std::vector<const char*> reports;
        int releases;
    };
    const Case cases[] = {
        {{}, {}, 0},
        {{GL_INVALID_ENUM, GL_INVALID_OPERATION},
         {"gl error: GL::Renderer::Error::InvalidEnum\nFILE:Zavren/core/src/Code/00.Core/Core.cpp\nLINE:12",
          "gl error: GL::Renderer::Error::InvalidOperation\nFILE:Zavren/core/src/Code/00.Core/Core.cpp\nLINE:12"},
         0},
        {{GL_OUT_OF_MEMORY}, {"gl error: GL::Renderer::Error::OutOfMemory"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reports.size());
        InjectedErrors errors(c.errors);
        releases = 0;
        ReportCapture capture;
        Testing::DebugOutputCapture debugger;
        CheckRendererStatusAlways(caller, 12);
        EXPECT_EQ(capture.Checks(), static_cast<long>(c.reports.size()));
        // Without a log manager the repeated reports of the place go to the debugger output.
        const std::string text = debugger.Text();
        size_t at = 0;
        for (const char* report : c.reports) {
            const size_t found = text.find(report, at);
            EXPECT_NE(found, std::string::npos) << report << " in order in\n" << text;
            at = found == std::string::npos ? at : found + 1;
        }
        EXPECT_EQ(capture.Count("OutOfMemory. attempting to release unused resources"), c.releases);
        EXPECT_EQ(releases, c.releases);
        EXPECT_EQ(errors.reads, static_cast<int>(c.errors.size()) + 1);
    }
}

TEST_F(StatusCheckTest, TheConditionalCheckRunsOnlyUnderAHeadlessHost)
{
    for (const int type : {1, 3}) {
        SCOPED_TRACE(type);
        Start(type);
        InjectedErrors errors({GL_INVALID_VALUE});
        ReportCapture capture;
        CheckRendererStatus(__FILE__, __LINE__);
        EXPECT_EQ(errors.reads, type == 3 ? 2 : 0);
        EXPECT_EQ(capture.Checks(), type == 3 ? 1 : 0);
        TearDown();
    }
}

class RenderMgrChecksGlTest : public Test::GlTest {};

// GL holds the error until something reads it: the player's check leaves it to the next
// unconditional one.
TEST_F(RenderMgrChecksGlTest, InThePlayerARealErrorWaitsForTheNextUnconditionalCheck)
{
    RecordingApp app(1);
    CoreMgr::Create(&app);
    Gfx::Renderer::setBlendEquation(0x1234, GL_FUNC_ADD);
    {
        ReportCapture capture;
        CheckRendererStatus(__FILE__, __LINE__);
        EXPECT_EQ(capture.Checks(), 0);
    }
    {
        ReportCapture capture;
        CheckRendererStatusAlways(__FILE__, __LINE__);
        EXPECT_EQ(capture.Count("gl error: GL::Renderer::Error::InvalidEnum"), 1) << capture.Text();
    }
    CoreMgr::Destroy();
}

// The identity box spans the middle half of the target: from pixel 16 to 48 on a 64 x 64 target.
TEST_F(RenderMgrChecksGlTest, AnOutlineLiesOnTheMiddleHalfAndOnlyAForcedOneShowsInThePlayer)
{
    RenderHost host({64, 64});
    CRenderMgr& render = host.Render();
    RenderBuffer& main = *render.GetBufferMain();
    const CoreMath::Colour yellow(255, 255, 0, 255);
    const auto coloured = [&main](int x, int y) {
        const glm::ivec4 pixel = RenderHost::TargetPixel(main, x, y);
        return pixel.r > 200 && pixel.g > 200 && pixel.b < 50;
    };
    const auto edgeNear = [&](int x, int y, bool vertical) {
        for (int d = -1; d <= 1; ++d)
            if (vertical ? coloured(x + d, y) : coloured(x, y + d))
                return true;
        return false;
    };
    render.ApplyBlendMode(BlendMode::BlendNone());

    CoreHelper::CoreVars().app_type = 1;
    main.BindAndClear(CoreMath::Colour::Black);
    render.RenderWireframe(glm::mat4(1.0f), yellow, false);
    EXPECT_FALSE(render.GetWireBuffer());
    EXPECT_FALSE(edgeNear(16, 32, true));

    render.RenderWireframe(glm::mat4(1.0f), yellow, true);
    EXPECT_TRUE(render.GetWireBuffer());
    EXPECT_TRUE(edgeNear(16, 32, true));
    EXPECT_TRUE(edgeNear(47, 32, true));
    EXPECT_TRUE(edgeNear(32, 16, false));
    EXPECT_TRUE(edgeNear(32, 47, false));
    EXPECT_FALSE(coloured(32, 32));
    EXPECT_FALSE(coloured(4, 4));

    // Another host shows it while the wireframe display is on.
    CoreHelper::CoreVars().app_type = 3;
    main.BindAndClear(CoreMath::Colour::Black);
    render.RenderWireframe(glm::mat4(1.0f), yellow, false);
    EXPECT_FALSE(edgeNear(16, 32, true));
    CoreHelper::CoreVars().show_bounding_boxes = true;
    render.RenderWireframe(glm::mat4(1.0f), yellow, false);
    EXPECT_TRUE(edgeNear(16, 32, true));
    EXPECT_FALSE(render.GetDepthTestFlag());
    render.ApplyBlendMode(BlendMode::BlendAlpha());
}

TEST_F(RenderMgrChecksGlTest, OnlyTheDebugShapeIsDepthTested)
{
    RenderHost host({16, 16});
    CRenderMgr& render = host.Render();
    CoreHelper::CoreVars().show_colliders = true;
    host.Vars().use_depth_test.setCurVal(true);
    render.BindForRendering();

    render.SetDepthTest(true);
    render.DrawDebugOutline(glm::mat4(1.0f));
    EXPECT_FALSE(render.GetDepthTestFlag());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    render.DrawDebugShape(glm::mat4(1.0f));
    EXPECT_TRUE(render.GetDepthTestFlag());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // Without the collider display neither draws nor changes the depth state.
    CoreHelper::CoreVars().show_colliders = false;
    render.SetDepthTest(false);
    render.DrawDebugShape(glm::mat4(1.0f));
    EXPECT_FALSE(render.GetDepthTestFlag());
    render.SetDepthTest(false);
    render.SetDepthMask(false);
}

}  // namespace
}  // namespace zav
