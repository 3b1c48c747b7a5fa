// The texture manager's GL side: the upload pass, the worker's rule for uploaded textures, and the
// custom textures, on the GL fixture's context.
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <thread>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/OverlayLayer.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/Texture2D.h"
#include "Support/CheckCapture.h"
#include "TestImages.h"
#include "TextureFixture.h"

namespace zav {
namespace {

using Testing::Rgba;
using Testing::TopFirstPicture;

// Frame work is due from the given call on.
class CountingTimeMgr : public CTimeMgr {
public:
    // So high that frame work does not fall due unless a test lowers it.
    int dueFromCall = 1 << 30;
    int calls = 0;
    // Counts the call before comparing, so the first call is number 1. With dueFromCall at 2 the
    // first call answers false and the second true. The count is not reset between passes.
    bool IsFrameWorkDue() override { return ++calls >= dueFromCall; }
};

// Adds the managers that textures need to the GL fixture, with a time manager whose answer the
// tests control. Most tests work on the core thread, where uploads and custom textures can use the
// context directly.
class TextureMgrGlTest : public Testing::TextureFixture {
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the managers would be made on a fixture that failed to start.
        if (HasFatalFailure())
            return;
        time = &CTimeMgr::CreateDerived<CountingTimeMgr>();
        CTextureMgr::Create();
        CBufferMgr::Create();
        CShaderMgr::Create();
    }
    void TearDown() override
    {
        // The reverse of the order of creation, and before the base fixture's teardown, since GL
        // objects have to be deleted while their context still exists.
        CShaderMgr::Destroy();
        CBufferMgr::Destroy();
        CTextureMgr::Destroy();
        CTimeMgr::Destroy();
        TextureFixture::TearDown();
    }
    static CTextureMgr& Mgr() { return CTextureMgr::GetInstance(); }
    static std::shared_ptr<Texture> Pooled(const std::wstring& path)
    {
        // Looks up with find, so asking for an absent path adds no entry. The returned pointer is
        // one more owner for as long as the caller keeps it, which matters to tests that depend on
        // the pool being the sole holder.
        std::lock_guard<std::mutex> lock(Mgr().GetMutex());
        const auto found = Mgr().GetPool().pool.find(path);
        return found == Mgr().GetPool().pool.end() ? nullptr : found->second.resource;
    }
    static std::shared_ptr<Texture> Rect(const std::vector<std::wstring>& tokens)
    {
        // Takes the tokens of a definition: command, name, width and height, then either one #
        // colour or four separate channels.
        return Mgr().CreateZavCustomTexture_rect(tokens);
    }

    CountingTimeMgr* time = nullptr;
};

TEST_F(TextureMgrGlTest, TheUploadPassStopsWhenFrameWorkIsDueAndGoesOnInTheNextStep)
{
    WriteImage("a.png", TopFirstPicture(2, 2));
    WriteImage("b.png", TopFirstPicture(2, 2));
    const auto a = Mgr().GetResource(NFilepath(L"/images/a.png"), StreamLifetime::temporary);
    const auto b = Mgr().GetResource(NFilepath(L"/images/b.png"), StreamLifetime::temporary);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(Mgr().IsUploadPending());

    // The pass may ask once and hear no. The second question stops it, so one of the two pictures
    // is left over.
    time->dueFromCall = 2;
    Mgr().UploadPendingTextures();
    // Exactly one has its GL texture. Which of them goes first is left open.
    EXPECT_NE(a->hasGLTexture(), b->hasGLTexture());
    EXPECT_TRUE(Mgr().IsUploadPending());

    time->dueFromCall = 1 << 30;
    Mgr().UploadPendingTextures();
    EXPECT_TRUE(a->hasGLTexture() && b->hasGLTexture());
    EXPECT_FALSE(Mgr().IsUploadPending());
}

// The window title's memory figure follows a loaded picture: once it is on the graphics card it
// counts at its GPU size (four bytes a pixel) and its file, which the texture keeps to decode again.
TEST_F(TextureMgrGlTest, ALoadedPictureRaisesTheMemoryFigureByItsSize)
{
    // Uploaded, the picture counts 1000 x 1000 x 4 = 4,000,000 bytes, to which the size of the
    // encoded file is added.
    const std::string file = Testing::Encode(TopFirstPicture(1000, 1000, {40, 80, 120, 255}), Testing::FileFormat::png);
    game.Write("Data/Images/big.png", file);
    // Pending changes are brought into the total before it is read, here and again after the
    // upload, so that the difference holds this picture alone.
    ProcessMemoryCounts();
    const uint64_t before = GetMemoryUsedBytes();
    const uint64_t beforeMB = GetMemoryUsedMB();

    const auto texture = Mgr().GetResource(NFilepath(L"/images/big.png"), StreamLifetime::temporary);
    ASSERT_TRUE(texture);
    // The figure is taken after the upload because until then the decoded pixels count as well.
    Mgr().UploadPendingTextures();
    ASSERT_TRUE(texture->hasGLTexture());
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes() - before, 1000u * 1000u * 4u + file.size());
    EXPECT_EQ(GetMemoryUsedMB() - beforeMB, 4u);
}

// The animation component hands the render buffers its region and render size.
TEST_F(TextureMgrGlTest, AnImageComponentDrawsItsRegionAtThePixelSizeOrTheOverride)
{
    WriteImage("sheet.png", TopFirstPicture(8, 4));
    // With no picture loaded, the optional form answers quietly with nothing, while the plain form
    // trips a check and returns an info without a texture. The capture sees one check for the two
    // calls together.
    CSpriteAnimationCtrl empty;
    {
        Testing::CheckCapture capture;
        EXPECT_FALSE(empty.GetCurrentTextureInfo_Optional().has_value());
        EXPECT_EQ(empty.GetCurrentTextureInfo().texture, nullptr);
        EXPECT_EQ(capture.Checks(), 1);
    }

    struct Row {
        // Position and size of the region as fractions of the sheet, which is 8 x 4 pixels here.
        CoreMath::Rect<float> uv;
        std::optional<CoreMath::Vector2i> override_size;
        CoreMath::Vector2i expected;
    };
    // Half the width gives 0.5 x 8 = 4 pixels. A region of 0.3 by 0.3 gives 2.4 by 1.2, cut to 2
    // by 1. An override replaces the render size and leaves the region as it was.
    const Row rows[] = {
        {{0, 0, 1, 1}, std::nullopt, {8, 4}},
        {{0.5f, 0, 0.5f, 1}, std::nullopt, {4, 4}},
        {{0, 0, 0.3f, 0.3f}, std::nullopt, {2, 1}},  // cut to whole pixels
        {{0, 0, 1, 1}, CoreMath::Vector2i{30, 20}, {30, 20}},
    };
    for (const Row& row : rows) {
        CSpriteAnimationCtrl ctrl;
        ASSERT_TRUE(ctrl.loadTextureFromFile(L"sheet.png"));
        ctrl.texture_uv_rect = row.uv;
        ctrl.GetData().texture_render_size_override = row.override_size;
        const auto info = ctrl.GetCurrentTextureInfo_Optional();
        ASSERT_TRUE(info.has_value());
        EXPECT_NE(info->texture, nullptr);
        EXPECT_EQ(info->uv_rect.x, row.uv.x);
        EXPECT_EQ(info->uv_rect.w, row.uv.w);
        EXPECT_EQ(info->render_size, row.expected) << row.uv.w << "x" << row.uv.h;
    }
}

TEST_F(TextureMgrGlTest, AnotherThreadLeavesAnUploadedTextureInThePool)
{
    WriteImage("a.png", TopFirstPicture(2, 2));
    const NFilepath path(L"/images/a.png");
    // Outside play mode a texture only the pool holds is read again.
    CoreHelper::CoreVars().gameplaymode = false;
    // Only the address is kept, so the pool is the sole owner and the texture would qualify for
    // being read again.
    const Texture* uploaded = Mgr().GetResource(path, StreamLifetime::temporary).get();
    Mgr().UploadPendingTextures();
    ASSERT_TRUE(Pooled(L"/images/a.png")->hasGLTexture());

    std::shared_ptr<Texture> fromWorker;
    // The same request from a thread without the GL context. Replacing the texture there would
    // delete its GL object off the core thread, so the pooled one is handed out instead.
    std::thread worker([&] { fromWorker = Mgr().GetResource(path, StreamLifetime::temporary); });
    worker.join();
    EXPECT_EQ(fromWorker.get(), uploaded);
    EXPECT_EQ(Pooled(L"/images/a.png").get(), uploaded);

    // The core thread replaces it.
    fromWorker.reset();
    // With the worker's pointer gone the pool is the sole owner again, and on this thread the same
    // call does read the file anew.
    EXPECT_NE(Mgr().GetResource(path, StreamLifetime::temporary).get(), uploaded);
}

TEST_F(TextureMgrGlTest, RectanglesAreOneColourAndRefuseSizesTheyCannotHold)
{
    const auto rect = Rect({L"textureCreateRect", L"r", L"20", L"30", L"255", L"200", L"150", L"255"});
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->getSize(), CoreMath::Vector2i(20, 30));
    ASSERT_NE(rect->getGLTexture(), nullptr);
    // Both extreme corners and a point inside, so a fill that stops short of the last row or
    // column would show.
    for (const CoreMath::Vector2i at : {CoreMath::Vector2i(0, 0), CoreMath::Vector2i(19, 29), CoreMath::Vector2i(7, 11)})
        EXPECT_EQ(rect->getPixel(at), CoreMath::Colour(255, 200, 150, 255));

    // A fractional size is cut, not rounded: 12.7 becomes 12.
    EXPECT_EQ(Rect({L"textureCreateRect", L"r", L"12.7", L"2", L"#102030"})->getSize(), CoreMath::Vector2i(12, 2));
    // Channels out of range are clamped: 300 becomes 255 and -4 becomes 0.
    EXPECT_EQ(Rect({L"textureCreateRect", L"r", L"1", L"1", L"300", L"-4", L"0", L"255"})->getPixel({0, 0}),
              CoreMath::Colour(255, 0, 0, 255));

    // A negative side, an area of 2,500,000,000 pixels, and a side that is too long although its
    // area is only 200,000 pixels. Checking the area alone would let the last one through.
    const struct {
        const wchar_t* width;
        const wchar_t* height;
    } refused[] = {{L"-5", L"10"}, {L"50000", L"50000"}, {L"100000", L"2"}};
    for (const auto& c : refused) {
        // Cleared for each case, so that the count below proves one message per refusal.
        log.Clear();
        EXPECT_EQ(Rect({L"textureCreateRect", L"r", c.width, c.height, L"#ffffff"}), nullptr) << c.width;
        EXPECT_EQ(log.Count("(Zavren/core/src/"), 1) << log.Text();
    }
    // A width that is not a number and a colour with too few digits are refused as well.
    EXPECT_EQ(Rect({L"textureCreateRect", L"r", L"wide", L"2", L"#ffffff"}), nullptr);
    EXPECT_EQ(Rect({L"textureCreateRect", L"r", L"2", L"2", L"#ff"}), nullptr);

    // A side of zero is not an error: the texture object exists but has nothing to put on the
    // graphics card. Callers must therefore be ready for a null GL texture.
    const auto empty = Rect({L"textureCreateRect", L"r", L"0", L"30", L"#ffffff"});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getGLTexture(), nullptr);
}

TEST_F(TextureMgrGlTest, ACustomTextureIsNotReplacedWhileShownAndIsMadeAgainFromItsDefinition)
{
    const NFilepath name(L"/images/r");
    const CustomTextureDefinition red{L"textureCreateRect", L"r", L"2", L"2", L"#ff0000"};
    const CustomTextureDefinition blue{L"textureCreateRect", L"r", L"2", L"2", L"#0000ff"};
    // Held here beside the pool, which makes the two usages named in the message below.
    std::shared_ptr<Texture> shown = Mgr().CreateCustomTexture(name, red, StreamLifetime::temporary);
    ASSERT_NE(shown, nullptr);

    // Refused while someone still shows the old picture. The pool entry stays as it was, so both
    // holders go on sharing one texture.
    EXPECT_EQ(Mgr().CreateCustomTexture(name, blue, StreamLifetime::temporary), nullptr);
    EXPECT_EQ(log.Count("cannot create custom texture: '/images/r'. previous creation still in use. usages: 2"), 1);
    EXPECT_EQ(Pooled(L"/images/r"), shown);

    shown.reset();
    // With the pool as the only owner, the same request now replaces red by blue.
    ASSERT_NE(Mgr().CreateCustomTexture(name, blue, StreamLifetime::temporary), nullptr);
    EXPECT_EQ(Pooled(L"/images/r")->getPixel({0, 0}), CoreMath::Colour(0, 0, 255, 255));

    // Dropped from the pool, the texture is made again from the system variables' definition.
    CoreHelper::SysVars().customTextures.getCurValMod()[L"/images/r"] = red;
    // The pooled picture is blue and the stored definition red, so a red pixel afterwards can only
    // come from making the texture again.
    Mgr().ReleaseUnused(true);
    EXPECT_EQ(Pooled(L"/images/r"), nullptr);
    const auto remade = Mgr().GetResource(name, StreamLifetime::temporary);
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->getPixel({1, 1}), CoreMath::Colour(255, 0, 0, 255));
}

TEST_F(TextureMgrGlTest, AnOverlayCopiesTheBaseAndBlendsTheLayersCutAtItsEdge)
{
    // A: red with a transparent top-right quadrant; B: half-transparent blue.
    TopFirstPicture a(16, 24, {255, 0, 0, 255});
    a.Fill(8, 0, 16, 12, {0, 0, 0, 0});
    WriteImage("a.png", a);
    WriteImage("b.png", TopFirstPicture(8, 8, {0, 0, 255, 128}));

    // The first token is the base, followed by a layer with its x and y offset. B is 8 x 8 at (10,
    // 20) and would reach x 17 and y 27, so on the 16 x 24 base only x 10 to 15 and y 20 to 23
    // remain.
    const auto texture = Mgr().CreateCustomTexture(NFilepath(L"/images/ab"), {L"a.png", L"b.png", L"10", L"20"},
                                                   StreamLifetime::temporary);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getSize(), CoreMath::Vector2i(16, 24));
    // B's alpha of 128 is about one half, so over opaque red it gives about 128 red and 128 blue,
    // with the alpha still 255. The tolerance of 2 covers rounding in the blend.
    const struct {
        CoreMath::Vector2i at;
        Rgba expected;
    } cases[] = {
        {{2, 2}, {255, 0, 0, 255}},    // A copied
        {{12, 2}, {0, 0, 0, 0}},       // A's transparent pixels stay so
        {{9, 21}, {255, 0, 0, 255}},   // left of B
        {{12, 22}, {128, 0, 128, 255}},  // B blended over A
        {{15, 23}, {128, 0, 128, 255}},  // B's last pixel inside A
    };
    for (const auto& c : cases) {
        const std::optional<CoreMath::Colour> pixel = texture->getPixel(c.at);
        ASSERT_TRUE(pixel.has_value());
        EXPECT_NEAR(pixel->r, c.expected[0], 2) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(pixel->g, c.expected[1], 2) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(pixel->b, c.expected[2], 2) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(pixel->a, c.expected[3], 2) << c.at.x() << "," << c.at.y();
    }
    // Reading pixels back does not reveal a GL error by itself, so the error state is checked
    // apart.
    EXPECT_EQ(Gfx::Renderer::error(), Gfx::Renderer::Error::NoError);
}

TEST_F(TextureMgrGlTest, AFailedOverlayLeavesThePictureTheQualityAndTheBoundTarget)
{
    WriteImage("a.png", TopFirstPicture(4, 4, {255, 0, 0, 255}));
    // A size and colour unlike the base layer's, so a partly composed result would show in either.
    auto texture = Rect({L"textureCreateRect", L"r", L"2", L"2", L"#00ff00"});
    ASSERT_NE(texture, nullptr);
    // Set to a known value so that a change left behind by the failed overlay would be seen.
    CoreHelper::SysVars().imageDefaultQuality.setCurVal(ImageQuality::smooth);
    GLint boundBefore = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &boundBefore);

    // The first layer can be fetched and the second cannot, so the failure comes with a valid base
    // at hand. The target must still keep its own picture and the framebuffer binding must be as
    // before.
    EXPECT_FALSE(Texture::overlayTexture(*texture, {OverlayLayer{L"a.png", nullptr, {0, 0}},
                                                     OverlayLayer{L"missing.png", nullptr, {1, 1}}}));
    EXPECT_EQ(log.Count("[overlayTexture] could not fetch: '/images/missing.png'"), 1);
    EXPECT_EQ(texture->getSize(), CoreMath::Vector2i(2, 2));
    EXPECT_EQ(texture->getPixel({1, 1}), CoreMath::Colour(0, 255, 0, 255));
    EXPECT_EQ(CoreHelper::SysVars().imageDefaultQuality.getCurVal(), ImageQuality::smooth);
    GLint boundAfter = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &boundAfter);
    EXPECT_EQ(boundAfter, boundBefore);
}

TEST_F(TextureMgrGlTest, AnOverlayUnderTheRenderManagerBindsItsCurrentTargetAgain)
{
    CCameraMgr& camera = CCameraMgr::Create(CoreHelper::Entities().pCamera);
    camera.setBackbufferSize({8, 8});
    camera.RecomputeMatrices();
    // A failing assertion leaves the test early, so the managers are taken down by a destructor.
    // The render manager goes first, as it was made after the camera manager.
    struct Managers {
        ~Managers()
        {
            CRenderMgr::Destroy();
            CCameraMgr::Destroy();
        }
    } managers;
    ASSERT_TRUE(CRenderMgr::Create().Init(8, 8));
    WriteImage("a.png", TopFirstPicture(4, 4, {255, 0, 0, 255}));
    // Cleared as a frame clears it, so its storage is made and it is what the overlay binds again.
    ASSERT_TRUE(CRenderMgr::GetInstance().ClearRender());
    CRenderMgr::GetInstance().BindCurrentTarget();
    GLint mainTarget = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &mainTarget);
    // Were the main target framebuffer 0, a binding merely reset to the default would pass the
    // comparisons below.
    ASSERT_NE(mainTarget, 0);

    // Success and failure leave the overlay by different ways, and both have to bind the render
    // manager's target again.
    const struct {
        const wchar_t* layer;
        bool composed;
    } cases[] = {{L"a.png", true}, {L"missing.png", false}};
    for (const auto& c : cases) {
        // Copies the wide name character by character, which is enough for these plain ASCII
        // names.
        SCOPED_TRACE(testing::Message() << std::string(c.layer, c.layer + std::wcslen(c.layer)));
        auto texture = Rect({L"textureCreateRect", L"r", L"2", L"2", L"#00ff00"});
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Texture::overlayTexture(*texture, {OverlayLayer{L"a.png", nullptr, {0, 0}},
                                                     OverlayLayer{c.layer, nullptr, {1, 1}}}),
                  c.composed);
        GLint bound = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, mainTarget);
    }
}

TEST_F(TextureMgrGlTest, OverlayDefinitionsNeedBothOffsetsAndMayNotReachThemselves)
{
    WriteImage("a.png", TopFirstPicture(4, 4));
    // Token 0 is the base, 1 to 3 are a complete layer, and 4 names a layer whose offsets should
    // be tokens 5 and 6. Token 6 is absent, so the whole definition is refused, not just that
    // layer.
    EXPECT_EQ(Mgr().CreateZavCustomTexture_overlay({L"a.png", L"a.png", L"1", L"2", L"a.png", L"5"}), nullptr);
    EXPECT_EQ(log.Count("[CreateZavCustomTexture] no valid offset for indices: 5 6"), 1);

    // "a" drawn over itself: made again after a release, it would ask for itself without end.
    CoreHelper::SysVars().customTextures.getCurValMod()[L"/images/self"] = {L"self"};
    log.Clear();
    // The definition's only token is its own name, so making it asks for the same path again. The
    // request ends with null and a single message, and no unfinished entry stays in the pool.
    EXPECT_EQ(Mgr().GetResource(NFilepath(L"/images/self"), StreamLifetime::temporary), nullptr);
    EXPECT_EQ(log.Count("(Zavren/core/src/"), 1) << log.Text();
    EXPECT_EQ(log.Count("custom texture '/images/self' refers to itself"), 1);
    EXPECT_EQ(Pooled(L"/images/self"), nullptr);
}

}  // namespace
}  // namespace zav
