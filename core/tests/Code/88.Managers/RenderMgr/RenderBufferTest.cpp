// Render targets, their pixel projection, and the blend and depth state the render manager applies.
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Renderer.h"
#include "Support/ReportCapture.h"
#include "Support/GlContext.h"
#include "Support/RenderHost.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::RenderHost;

// Exercises render targets and the state the render manager keeps in step with GL. The small
// helpers query GL itself, so a test can compare what the driver holds with what the manager's
// flags claim. The projection test is plain arithmetic, while the others need the context of the
// GL fixture. Several tests first put GL into a state that the call under test must change, or
// must leave alone, so that a leftover value cannot pass for a result.
GLint DrawBinding()
{
    // Starts at -1, which is no framebuffer id, so a query that wrote nothing cannot pass for 0,
    // the window.
    GLint id = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &id);
    return id;
}

GLint GlInt(GLenum what)
{
    GLint value = -1;
    glGetIntegerv(what, &value);
    return value;
}

bool DepthWrites()
{
    GLboolean on = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &on);
    return on == GL_TRUE;
}

TEST(RenderBufferProjectionTest, MapsThePixelCornersAndTheDepthRangeToClipSpace)
{
    const glm::mat4 projection = RenderBuffer::CalcPixelProjection({1280, 720});
    struct Case {
        glm::vec3 pixel;
        glm::vec3 clip;
    };
    // Y is flipped because pixel rows count downwards: (320, 540) gives x = 2 * 320 / 1280 - 1 =
    // -0.5 and y = 1 - 2 * 540 / 720 = -0.5. Depth runs backwards over 1000 units, from 1 at clip
    // -1 to -999 at clip 1.
    const Case cases[] = {
        {{0, 0, 1}, {-1, 1, -1}},
        {{1280, 720, 1}, {1, -1, -1}},
        {{640, 360, -999}, {0, 0, 1}},
        {{320, 540, 1}, {-0.5f, -0.5f, -1}},
    };
    for (const Case& c : cases) {
        const glm::vec4 clip = projection * glm::vec4(c.pixel, 1.0f);
        SCOPED_TRACE(testing::Message() << c.pixel.x << ", " << c.pixel.y << ", " << c.pixel.z);
        EXPECT_NEAR(clip.x / clip.w, c.clip.x, 1e-5f);
        EXPECT_NEAR(clip.y / clip.w, c.clip.y, 1e-5f);
        EXPECT_NEAR(clip.z / clip.w, c.clip.z, 1e-4f);
    }
}

class RenderBufferGlTest : public Test::GlTest {};

TEST_F(RenderBufferGlTest, ATargetClearedToAColourReadsBackAsThatColour)
{
    auto target = RenderBuffer::Create(L"one", {1, 1}, false);
    ASSERT_TRUE(target);
    target->BindAndClear(CoreMath::Colour(255, 0, 0, 255));
    // The pixels are read back into a CPU image, which is what the comparison below looks at.
    const std::unique_ptr<Texture> texture = target->to_texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getSize(), CoreMath::Vector2i(1, 1));
    const std::uint8_t* pixel = texture->GetImageData()->pixel(0, 0);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(glm::ivec4(pixel[0], pixel[1], pixel[2], pixel[3]), glm::ivec4(255, 0, 0, 255));
}

TEST_F(RenderBufferGlTest, ASideOfZeroOrLessMakesNothingAndLeavesTheBindingAlone)
{
    auto bound = RenderBuffer::Create(L"bound", {4, 4}, false);
    ASSERT_TRUE(bound);
    // A target of its own is bound first, so that the id to be kept is not 0 and a fall back to
    // the window would show.
    bound->Bind();
    for (const CoreMath::Vector2i size : {CoreMath::Vector2i(0, 100), CoreMath::Vector2i(-1, 100),
                                          CoreMath::Vector2i(100, 0), CoreMath::Vector2i(100, -5)}) {
        SCOPED_TRACE(testing::Message() << size.x() << "x" << size.y());
        ReportCapture capture;
        EXPECT_FALSE(RenderBuffer::Create(L"refused", size, true));
        // A negative side is reported once and under the same check text as a side of zero.
        EXPECT_EQ(capture.Checks(), 1);
        EXPECT_EQ(capture.Count("FAILED CHECK: size.x != 0 && size.y != 0"), 1) << capture.Text();
        EXPECT_EQ(DrawBinding(), static_cast<GLint>(bound->GetFramebuffer().id()));
    }
}

TEST_F(RenderBufferGlTest, CreatingATargetLeavesTheCurrentTargetOrTheWindowBound)
{
    RenderHost host({8, 8});
    // The stack holds the main target.
    host.Render().BindCurrentTarget();
    auto made = RenderBuffer::Create(L"made", {8, 8}, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(DrawBinding(), static_cast<GLint>(host.Render().GetBufferMain()->GetFramebuffer().id()));

    // A manager with an empty stack: the window.
    CRenderMgr::Destroy();
    CRenderMgr::Create();
    made = RenderBuffer::Create(L"made", {8, 8}, false);
    ASSERT_TRUE(made);
    EXPECT_EQ(DrawBinding(), 0);
}

TEST_F(RenderBufferGlTest, AnEqualBlendModeIsNotAppliedAgain)
{
    // Goes past the manager, so its record of the applied mode no longer matches GL. If GL_ONE is
    // still there after ApplyBlendMode, the call was skipped as a repeat.
    const auto setDirectly = [] { Gfx::Renderer::setBlendFunction(GL_ONE, GL_ONE, GL_ZERO, GL_ZERO); };
    const auto srcRgb = [] { return GlInt(GL_BLEND_SRC_RGB); };
    {
        // Construction applies BlendAlpha: applying it again issues nothing.
        CRenderMgr render;
        setDirectly();
        render.ApplyBlendMode(BlendMode::BlendAlpha());
        EXPECT_EQ(srcRgb(), GL_ONE);
    }
    CRenderMgr render;
    const BlendMode add = *FindBlendPreset(L"BlendAdd");
    render.ApplyBlendMode(add);
    EXPECT_EQ(srcRgb(), GL_SRC_ALPHA);
    EXPECT_EQ(GlInt(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    setDirectly();
    render.ApplyBlendMode(add);
    EXPECT_EQ(srcRgb(), GL_ONE) << "the second BlendAdd reached GL";
    // A new context starts from GL's defaults: the cache is dropped with it.
    CRenderMgr::InvalidateBlendCache();
    render.ApplyBlendMode(add);
    EXPECT_EQ(srcRgb(), GL_SRC_ALPHA);
    // Leaves the alpha mode applied at the end instead of the additive one.
    render.ApplyBlendMode(BlendMode::BlendAlpha());
}

TEST_F(RenderBufferGlTest, DepthModesSetTheDepthTestAndWrites)
{
    RenderHost host({8, 8});
    CRenderMgr& render = host.Render();
    struct Case {
        uint8_t mode;
        bool use_depth_test;
        bool test;
        bool writes;
    };
    // Mode 1 turns writes on and takes the depth test from use_depth_test. Modes 0 and 2 turn both
    // off, even though use_depth_test is on in their rows.
    const Case cases[] = {
        {1, true, true, true}, {1, false, false, true}, {0, true, false, false}, {2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " use_depth_test " << c.use_depth_test);
        // Both flags start opposite to the expected result, so a mode that left either one
        // untouched fails.
        render.SetDepthTest(!c.test);
        render.SetDepthMask(!c.writes);
        host.Vars().use_depth_test.setCurVal(c.use_depth_test);
        render.ApplyDepthMode(c.mode);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.test);
        EXPECT_EQ(DepthWrites(), c.writes);
        EXPECT_EQ(render.GetDepthTestFlag(), c.test);
        EXPECT_EQ(render.GetDepthMaskFlag(), c.writes);
    }
    // Another value changes nothing.
    for (const bool before : {true, false}) {
        // The two flags are given opposite values, so a mode that set both alike would be noticed
        // in either round.
        render.SetDepthTest(before);
        render.SetDepthMask(!before);
        render.ApplyDepthMode(7);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, before);
        EXPECT_EQ(DepthWrites(), !before);
    }
}

TEST_F(RenderBufferGlTest, ClearingATargetWithDepthLeavesDepthWritesOn)
{
    RenderHost host({8, 8});
    // GL's depth clear obeys the write mask, so with writes off the old depth would survive. Clear
    // therefore has to turn them on, and through the manager, or its flag would disagree with GL.
    host.Render().SetDepthMask(false);
    const std::shared_ptr<RenderBuffer>& spare = host.Render().GetBufferSpare00();
    ASSERT_TRUE(spare && spare->HasDepth());
    spare->Clear(CoreMath::Colour(0, 0, 255, 255));
    EXPECT_TRUE(DepthWrites());
    EXPECT_TRUE(host.Render().GetDepthMaskFlag());
    EXPECT_EQ(RenderHost::TargetPixel(*spare, 3, 3), glm::ivec4(0, 0, 255, 255));
}

}  // namespace
}  // namespace zav
