// The shader manager: its refusal without GLSL ES 3.00, the built-in programs built on first
// request and shared by name, and the empty program for every other name.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SkeletonImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpritePlainImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_GlyphImpl.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"

namespace zav {
namespace {

using Testing::CheckCapture;

// Runs on a live GL context with a manager created afresh for each test, so the cache counts below
// start from zero and hold just what the test itself requested.
class ShaderMgrTest : public Test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        CShaderMgr::Create();
    }
    void TearDown() override
    {
        // The manager goes before the context does, because the programs it still holds are GL
        // objects and can be deleted only while the context exists.
        CShaderMgr::Destroy();
        GlTest::TearDown();
    }
    static CShaderMgr& mgr() { return CShaderMgr::GetInstance(); }
};

TEST_F(ShaderMgrTest, InitBuildsNothingAndEachBuiltInIsBuiltOnItsFirstRequest)
{
    ASSERT_TRUE(mgr().Init());
    // Init succeeds here and still leaves the cache empty, so a program appears in the count only
    // after a request for it.
    EXPECT_EQ(mgr().CachedCount(), 0u);
    // The cast gives null both for the empty program and for a program of another class, so one
    // truth check covers both cases here and in the checks below.
    const auto flat = std::dynamic_pointer_cast<Gfx::FlatProgram>(mgr().loadShader(L"vn_magnum_flat3d"));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->kind(), Gfx::FlatProgram::Kind::Colour);
    const auto textured = std::dynamic_pointer_cast<Gfx::FlatProgram>(mgr().loadShader(L"vn_magnum_FlatGL3D_tex"));
    ASSERT_TRUE(textured);
    EXPECT_EQ(textured->kind(), Gfx::FlatProgram::Kind::Textured);
    EXPECT_TRUE(std::dynamic_pointer_cast<NShader_SpriteAnimationImpl>(
        mgr().loadShader(L"vn_NShader_SpriteAnimationImpl")));
    // Five names share one implementing class, yet each takes its own place in the cache, which is
    // why they add five to the final count.
    for (const wchar_t* plain : {L"vn_NShader_SpritePlainImpl", L"vn_NShader_SpritePlainImpl_settled",
                                 L"vn_NShader_SpritePlainImpl_settledWhite",
                                 L"vn_NShader_SpritePlainImpl_settledEveryPixel",
                                 L"vn_NShader_SpritePlainImpl_settledWhiteEveryPixel"})
        EXPECT_TRUE(std::dynamic_pointer_cast<NShader_SpritePlainImpl>(mgr().loadShader(plain))) << plain;
    EXPECT_TRUE(std::dynamic_pointer_cast<NShader_GlyphImpl>(mgr().loadShader(L"vn_NShader_GlyphImpl")));
    EXPECT_TRUE(std::dynamic_pointer_cast<NShader_SkeletonImpl>(mgr().loadShader(L"vn_NShader_SkeletonImpl")));
    // The result is dereferenced unchecked, so a listed name that gave the empty program would
    // crash here instead of failing an expectation.
    for (const std::wstring& name : CShaderMgr::BuiltInNames())
        EXPECT_TRUE(mgr().loadShader(name)->isLinked());
    // Two flat programs, the sprite animation, five plain sprites, the glyph and the skeleton make
    // 10. The loop over the built-in names has added none, as a repeated request reuses the cached
    // program.
    EXPECT_EQ(mgr().CachedCount(), 10u);
}

// A built-in program whose source does not compile says so once and is not built again: every
// later request gets the empty program.
TEST_F(ShaderMgrTest, ABuiltInThatFailsToBuildIsReportedOnceAndGivesTheEmptyProgram)
{
    // The filter sees the program's own name, without the "vn_" of the request, and breaks that
    // one source with a line that cannot compile. The other programs build from their usual text.
    NShader_SpriteImpl::SetFragmentFilterForTests([](const std::wstring& name, std::string& fragment) {
        if (name == L"NShader_SpriteAnimationImpl")
            fragment += "\nnot a statement\n";
    });
    CheckCapture log;
    // The first request tries to build and fails; the second and third must find that failure
    // remembered, or the message would be logged three times.
    for (int request = 0; request != 3; ++request)
        EXPECT_FALSE(mgr().loadShader(L"vn_NShader_SpriteAnimationImpl"));
    // The filter is static and would outlive this test, so it is cleared before anything else is
    // built.
    NShader_SpriteImpl::SetFragmentFilterForTests({});
    EXPECT_EQ(log.Count("Assertion GL::Shader::compile({ vert, frag }) failed at"), 1) << log.Text();
    // The failed compile is logged as an assertion message but does not count as a failed check,
    // unlike a request for an unknown name.
    EXPECT_EQ(log.Checks(), 0) << log.Text();
    EXPECT_EQ(mgr().CachedCount(), 0u);
    EXPECT_TRUE(mgr().loadShader(L"vn_NShader_GlyphImpl"));
}

TEST_F(ShaderMgrTest, ABuiltInNameIsBuiltOnceAndShared)
{
    const std::shared_ptr<Gfx::AbstractShaderProgram> first = mgr().loadShader(L"vn_NShader_GlyphImpl");
    ASSERT_TRUE(first);
    // Compares the pointers, so an equal program built a second time would not pass.
    EXPECT_EQ(mgr().loadShader(L"vn_NShader_GlyphImpl"), first);
    EXPECT_EQ(mgr().CachedCount(), 1u);
}

TEST_F(ShaderMgrTest, OtherNamesGiveTheEmptyProgram)
{
    ASSERT_TRUE(mgr().Init());
    // The last name is a built-in one in capitals: lookup respects case, so it counts as unknown.
    for (const wchar_t* name : {L"vn_alphaMask", L"", L"VN_MAGNUM_FLAT3D"}) {
        SCOPED_TRACE(testing::Message() << name);
        CheckCapture checks;
        // Held by reference on purpose: the assignment at the end of the loop body writes into
        // whatever the manager handed out, and the next round expects an empty program again.
        std::shared_ptr<Gfx::AbstractShaderProgram>& program = mgr().loadShader(name);
        EXPECT_FALSE(program);
        EXPECT_EQ(checks.Checks(), 1);
        EXPECT_NE(checks.Text().find("resource"), std::string::npos);
        // a caller writing through the reference does not change what the next one gets
        program = mgr().loadShader(L"vn_magnum_flat3d");
    }
    EXPECT_FALSE(mgr().loadShader(L"vn_alphaMask"));
    // The one cached program is the flat one that the loop requested three times; unknown names
    // leave no entry behind.
    EXPECT_EQ(mgr().CachedCount(), 1u);
}

// A plain TEST without the GL fixture, so there is no context when Init looks for the GLSL
// version. The manager therefore has to be created and destroyed by hand.
TEST(ShaderMgrWithoutContext, InitRefusesAndBuildsNothing)
{
    CShaderMgr::Create();
    CheckCapture log;
    EXPECT_FALSE(CShaderMgr::GetInstance().Init());
    EXPECT_EQ(log.Count("glsl required version OpenGL ES 3.0 is not supported"), 1) << log.Text();
    EXPECT_EQ(CShaderMgr::GetInstance().CachedCount(), 0u);
    CShaderMgr::Destroy();
}

}  // namespace
}  // namespace zav
