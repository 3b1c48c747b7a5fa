// The object draw pass: which objects a frame draws, in which order and into which target.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Support/GlmExpect.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/RenderScene.h"
#include "Support/TestEffect.h"
#include "Support/TestEffectProgram.h"

namespace zav {
namespace {

using Testing::RenderScene;
using Testing::TestSprite;
using Names = std::vector<std::wstring>;

const CoreMath::Colour kRedColour(255, 0, 0, 255);
const CoreMath::Colour kBlueColour(0, 0, 255, 255);

using Testing::ExpectNear;

class RenderObjectsTest : public Test::GlTest {};

TEST_F(RenderObjectsTest, TheGreaterLayerIsDrawnOverTheLesser)
{
    RenderScene scene;
    auto red = scene.Add(L"red");
    red->Size(16, 16).Tint(kRedColour);
    auto blue = scene.Add(L"blue");
    blue->Size(16, 16).Tint(kBlueColour);

    struct Case {
        float red_layer;
        float blue_layer;
        glm::ivec4 overlap;
        Names order;
    };
    for (const Case& c : {Case{90, 89, {255, 0, 0, 255}, {L"blue", L"red"}},
                          Case{89, 90, {0, 0, 255, 255}, {L"red", L"blue"}}}) {
        SCOPED_TRACE(c.red_layer);
        red->Place(10, 10, c.red_layer);
        blue->Place(18, 14, c.blue_layer);
        ASSERT_TRUE(scene.Frame());
        ExpectNear(scene.Pixel(20, 20), c.overlap);
        ExpectNear(scene.Pixel(11, 11), {255, 0, 0, 255});
        ExpectNear(scene.Pixel(32, 28), {0, 0, 255, 255});
        ExpectNear(scene.Pixel(40, 5), {0, 0, 0, 255});
        EXPECT_EQ(scene.drawLog, c.order);
        EXPECT_EQ(scene.DrawnNames(), (Names{L"blue", L"red"}));
        EXPECT_EQ(scene.host.Render().GetDrawCount(), 2);
        EXPECT_EQ(scene.host.Render().GetBoundBuffers().size(), 1u);
    }
}

// Each row builds a scene in a fresh host, draws one frame and names what the frame drew.
TEST_F(RenderObjectsTest, TheFiltersChooseWhatIsDrawn)
{
    struct Row {
        const char* label;
        std::function<void(RenderScene&)> build;
        Names drawn;
        std::function<void(RenderScene&)> after;
    };
    const Row rows[] = {
        {"distance 100 from the filter object",
         [](RenderScene& scene) {
             // Sort points are the centres of 2 x 2 bounds: hero (1, 1).
             scene.Add(L"hero")->Size(2, 2);
             scene.Add(L"near")->Place(100, 0, 0).Size(2, 2);
             auto far = scene.Add(L"far");
             far->Place(100.5f, 0, 0).Size(2, 2);
             scene.Add(L"kid", far.get())->Place(-50, 0, 0).Size(2, 2);
             scene.Add(L"cam")->Place(1000, 0, 0).Size(2, 2).Camera(CameraRelationship::on_camera);
             scene.host.Vars().render_filter_from_obj.setCurVal({L"hero", 100 * 100, false});
         },
         {L"cam", L"hero", L"kid", L"near"},
         {}},
        {"a filter naming no object",
         [](RenderScene& scene) {
             scene.Add(L"a")->Size(2, 2);
             scene.Add(L"b")->Place(500, 0, 0).Size(2, 2);
             scene.host.Vars().render_filter_from_obj.setCurVal({L"ghost", 1, false});
         },
         {L"a", L"b"},
         [](RenderScene& scene) {
             EXPECT_EQ(scene.host.Vars().render_filter_from_obj.getCurVal().name, L"");
             EXPECT_EQ(scene.host.Render().GetRenderFilterRef().Get(), nullptr);
         }},
        {"locations",
         [](RenderScene& scene) {
             scene.Add(L"here");
             scene.Add(L"elsewhere")->GetState(NStateGetMethod::PUSH).GetComponent<CLocation>().screenspace_name =
                 L"other";
             scene.Add(L"nowhere")->GetState(NStateGetMethod::PUSH).RemoveComponent<CLocation>();
         },
         {L"here", L"nowhere"},
         {}},
        {"a hidden parent",
         [](RenderScene& scene) {
             auto hidden = scene.Add(L"hidden");
             scene.Add(L"kid", hidden.get());
             scene.Add(L"shown");
             // Left out of save screenshots, and a save screenshot is being drawn.
             scene.host.Vars().noSaveScreenshotRange.setCurVal(L"hidden");
             CoreHelper::CoreVars().engineState = EngineState::save_screenshot;
         },
         {L"shown"},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        RenderScene scene;
        row.build(scene);
        Testing::CheckCapture capture;
        scene.Frame();
        EXPECT_EQ(scene.DrawnNames(), row.drawn);
        EXPECT_EQ(capture.Checks(), 0) << capture.Text();
        if (row.after)
            row.after(scene);
    }
}

// Red sprites side by side, 8 pixels apart in list order, under an automatic shader that swaps red and
// blue. Notes, for each object drawn, whether the shader's target was on top of the stack.
class AutoShaderScene : public RenderScene {
public:
    AutoShaderScene(int32_t lowest, int32_t highest, const std::vector<float>& layers)
    {
        host.Vars().shader_auto_applied.setCurVal(
            {lowest, highest,
             std::make_shared<Testing::TestEffect>(L"auto", std::make_shared<Testing::TestEffectProgram>(true))});
        for (size_t i = 0; i < layers.size(); ++i) {
            auto sprite = Add(std::to_wstring(static_cast<int>(layers[i])));
            sprite->Place(8.0f * i, 0, layers[i]).Size(4, 4).Tint(kRedColour);
            sprite->onDraw = [this](TestSprite& drawn) {
                CRenderMgr& render = host.Render();
                if (render.GetBoundBuffers().back() == render.GetBufferShaderAuto())
                    throughShader.push_back(drawn.getName());
            };
        }
    }
    Names throughShader;
};

// The shader acts on everything drawn before its range ends, so only the objects after it stay red.
TEST_F(RenderObjectsTest, TheAutomaticShaderWrapsTheObjectsOfItsRange)
{
    struct Case {
        const char* label;
        int32_t lowest;
        int32_t highest;
        std::vector<float> layers;
        Names through_shader;
        std::vector<bool> swapped;
    };
    const Case cases[] = {
        {"inside and around", 10, 20, {25, 12, 5, 15}, {L"12", L"15"}, {false, true, true, true}},
        {"nothing in range", 10, 20, {5, 25}, {}, {false, false}},
        // Layers of 0 and below: the range still ends with its target popped.
        {"at and below zero", 0, 10, {0, -5}, {L"0"}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AutoShaderScene scene(c.lowest, c.highest, c.layers);
        Testing::CheckCapture capture;
        for (int frame = 0; frame < 3; ++frame) {
            scene.throughShader.clear();
            scene.Frame();
            EXPECT_EQ(scene.throughShader, c.through_shader);
            ASSERT_EQ(scene.host.Render().GetBoundBuffers().size(), 1u);
            EXPECT_EQ(scene.host.Render().GetBoundBuffers().back(), scene.host.Render().GetBufferMain());
        }
        for (size_t i = 0; i < c.layers.size(); ++i) {
            SCOPED_TRACE(c.layers[i]);
            ExpectNear(scene.Pixel(8 * static_cast<int>(i) + 1, 1),
                       c.swapped[i] ? glm::ivec4(0, 0, 255, 255) : glm::ivec4(255, 0, 0, 255));
        }
        EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    }
}

// The shader cannot composite what it no longer has, but the target the list pushed is still popped.
TEST_F(RenderObjectsTest, AnAutomaticShaderClearedWhileItsRangeIsDrawnStillEndsItsTarget)
{
    RenderScene scene;
    scene.host.Vars().shader_auto_applied.setCurVal(
        {10, 20, std::make_shared<Testing::TestEffect>(L"auto", std::make_shared<Testing::TestEffectProgram>(true))});
    auto inside = scene.Add(L"inside");
    inside->Place(0, 0, 12).Size(4, 4).Tint(kRedColour);
    inside->onDraw = [&scene](TestSprite&) { scene.host.Vars().shader_auto_applied.setCurVal({}); };
    scene.Add(L"after")->Place(8, 0, 25).Size(4, 4).Tint(kRedColour);
    Testing::CheckCapture capture;
    scene.Frame();
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(scene.drawLog, (Names{L"inside", L"after"}));
    ASSERT_EQ(scene.host.Render().GetBoundBuffers().size(), 1u);
    ExpectNear(scene.Pixel(1, 1), {255, 0, 0, 255});
    ExpectNear(scene.Pixel(9, 1), {255, 0, 0, 255});
}

TEST_F(RenderObjectsTest, ARenderParentDrawsItsSubtreeAsOneImageAtItsAlpha)
{
    RenderScene scene;
    scene.host.Vars().clear.setCurVal(kBlueColour);
    auto parent = scene.Add(L"parent");
    parent->Place(0, 0, 5).RenderAs(RenderType::render_parent).Tint({255, 255, 255, 128});
    scene.Add(L"left", parent.get())->Place(4, 4, 0).Size(8, 8).Tint(kRedColour);
    scene.Add(L"right", parent.get())->Place(20, 4, 1).Size(8, 8).Tint(kRedColour);
    // Overlaps the right child, above the parent's layer.
    scene.Add(L"above")->Place(24, 4, 6).Size(8, 8).Tint({0, 255, 0, 255});

    scene.Frame();
    EXPECT_EQ(scene.DrawnNames(), (Names{L"above", L"parent"}));
    EXPECT_EQ(scene.drawLog, (Names{L"parent", L"left", L"right", L"above"}));
    ExpectNear(scene.Pixel(6, 6), {128, 0, 128, 255});
    ExpectNear(scene.Pixel(21, 6), {128, 0, 128, 255});
    ExpectNear(scene.Pixel(30, 6), {0, 255, 0, 255});
    ExpectNear(scene.Pixel(15, 6), {0, 0, 255, 255});
}

TEST_F(RenderObjectsTest, WithoutACameraObjectTheListIsOrderedByLayer)
{
    RenderScene scene;
    std::vector<NObj*> list;
    std::vector<std::shared_ptr<TestSprite>> sprites;
    for (float layer : {3.0f, -1.0f, 2.0f}) {
        auto sprite = scene.Add(std::to_wstring(static_cast<int>(layer)));
        sprite->Place(0, 0, layer).Size(2, 2);
        sprites.push_back(sprite);
        list.push_back(sprite.get());
    }
    scene.host.Ents().pCamera.reset();
    Testing::CheckCapture capture;
    scene.host.Render().SortRenderables(list);
    Names order;
    for (NObj* obj : list)
        order.push_back(obj->getName());
    EXPECT_EQ(order, (Names{L"-1", L"2", L"3"}));
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

// A layer without a colour or effects is composited plainly, a render parent without a colour opaque.
TEST_F(RenderObjectsTest, LayersAndRenderParentsWithoutTheirComponentsAreDrawnPlainly)
{
    RenderScene scene;
    auto parent = scene.Add(L"parent");
    parent->Place(0, 0, 5).RenderAs(RenderType::render_parent);
    parent->GetState(NStateGetMethod::PUSH).RemoveComponent<CColour>();
    scene.Add(L"kid", parent.get())->Place(4, 4, 0).Size(8, 8).Tint(kRedColour);
    for (NObj* layer : {static_cast<NObj*>(scene.host.Vars().current_screenspace().get()),
                        static_cast<NObj*>(scene.host.Vars().screen.get())}) {
        NState_Abstract& state = layer->GetAbstractState(NStateGetMethod::PUSH);
        state.RemoveComponent<CColour>();
        state.RemoveComponent<CShaderCtrl>();
    }
    Testing::CheckCapture capture;
    scene.Frame();
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    ExpectNear(scene.Pixel(6, 6), {255, 0, 0, 255});
    ExpectNear(scene.Pixel(20, 20), {0, 0, 0, 255});
    EXPECT_EQ(scene.host.Render().GetBoundBuffers().size(), 1u);
}

// A layer goes through a target of its own only where compositing changes the picture: a colour,
// an effect, the automatic shader, or objects that would leave the picture translucent. Elsewhere
// it is drawn straight into the picture beneath, and an empty one costs nothing.
TEST_F(RenderObjectsTest, OnlyLayersThatChangeThePictureAreCopiedAndCompositedBack)
{
    const auto look = [](RenderScene& scene, bool screen) -> NState_Abstract& {
        NObj* layer = screen ? static_cast<NObj*>(scene.host.Vars().screen.get())
                             : static_cast<NObj*>(scene.host.Vars().current_screenspace().get());
        return layer->GetAbstractState(NStateGetMethod::PUSH);
    };
    struct Row {
        const char* label;
        std::function<void(RenderScene&, TestSprite&)> build;
        int passes;
        glm::ivec4 pixel;
    };
    const Row rows[] = {
        {"plain", [](RenderScene&, TestSprite&) {}, 0, {255, 0, 0, 255}},
        {"a screen space at half alpha",
         [&](RenderScene& scene, TestSprite&) {
             look(scene, false).GetComponent<CColour>().SetRaw({255, 255, 255, 128});
         },
         2,
         {128, 0, 0, 255}},
        {"the whole screen at half alpha",
         [&](RenderScene& scene, TestSprite&) {
             look(scene, true).GetComponent<CColour>().SetRaw({255, 255, 255, 128});
         },
         2,
         {128, 0, 0, 255}},
        {"an effect on the screen space",
         [&](RenderScene& scene, TestSprite&) {
             look(scene, false).GetComponent<CShaderCtrl>().AddShader(
                 std::make_shared<Testing::TestEffect>(L"swap", std::make_shared<Testing::TestEffectProgram>(true)));
         },
         2,
         {0, 0, 255, 255}},
        {"an automatic shader elsewhere: every layer, the empty one too",
         [](RenderScene& scene, TestSprite&) {
             scene.host.Vars().shader_auto_applied.setCurVal(
                 {50, 60,
                  std::make_shared<Testing::TestEffect>(L"auto", std::make_shared<Testing::TestEffectProgram>(true))});
         },
         6,
         {255, 0, 0, 255}},
        {"a sprite blended so that it leaves the picture translucent",
         [](RenderScene&, TestSprite& sprite) {
             sprite.GetState(NStateGetMethod::PUSH).GetComponent<CRenderable>().blendMode =
                 *FindBlendPreset(L"BlendNone");
         },
         2,
         {255, 0, 0, 255}},
        {"a translucent clear colour",
         [](RenderScene& scene, TestSprite&) { scene.host.Vars().clear.setCurVal({0, 0, 0, 0}); },
         6,
         {255, 0, 0, 255}},
        {"a render parent keeps its own target",
         [](RenderScene&, TestSprite& sprite) { sprite.RenderAs(RenderType::render_parent); },
         2,
         {255, 0, 0, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        RenderScene scene;
        auto sprite = scene.Add(L"red");
        sprite->Place(4, 4, 10).Size(8, 8).Tint(kRedColour);
        row.build(scene, *sprite);
        Testing::CheckCapture capture;
        ASSERT_TRUE(scene.Frame());
        EXPECT_EQ(scene.host.Render().GetTargetPasses(), row.passes);
        ExpectNear(scene.Pixel(8, 8), row.pixel);
        EXPECT_EQ(scene.host.Render().GetBoundBuffers().size(), 1u);
        EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    }
}

// Shows a picture whose alpha runs from clear to opaque across it and whose colour changes along
// both axes, filtered: placed between pixels, its edges give every blend a share of each texel.
void ShowGradient(TestSprite& sprite, int w, int h)
{
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels.insert(texels.end(), {static_cast<std::uint8_t>(32 * x), static_cast<std::uint8_t>(255 - 32 * y),
                                         static_cast<std::uint8_t>(90 + 20 * x), static_cast<std::uint8_t>(x * 36 + y)});
    auto texture = std::make_shared<Texture>();
    ASSERT_TRUE(texture->loadFromData(Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {8, 8},
                                                     std::move(texels))));
    NState_Abstract& state = sprite.GetState(NStateGetMethod::PUSH);
    CSpriteAnimationCtrl& animation = state.GetComponent<CSpriteAnimationCtrl>();
    animation.ResetAnimationData(texture, {0, 0, 1, 1});
    animation.GetData().texture_render_size_override = CoreMath::Vector2i(w, h);
    state.GetComponent<CTransform>().SetBounds(static_cast<float>(w), static_cast<float>(h), 0.0f);
    state.GetComponent<CRenderable>().SetTextureSmooth(true);
}

Image::Image2D WindowPicture()
{
    return Gfx::defaultFramebuffer.read(Gfx::defaultFramebuffer.viewport());
}

Image::Image2D MainPicture(CRenderMgr& render)
{
    Gfx::Framebuffer& main = render.GetBufferMain()->GetFramebuffer();
    return main.read(main.viewport());
}

void ExpectSamePicture(const Image::Image2D& got, const Image::Image2D& want)
{
    ASSERT_EQ(got.size(), want.size());
    const std::span<const std::uint8_t> a = got.data();
    const std::span<const std::uint8_t> b = want.data();
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "channel values differ";
}

// The player draws a frame that would only be copied into a window of its size straight into the
// window: the same picture, also in a screenshot and in the main target once read. A layer whose
// sprites lie in the order they are drawn needs no depth buffer; one that does, a target of its own
// or a window of another size keep the target.
TEST_F(RenderObjectsTest, APictureCopiedUnchangedIsDrawnStraightIntoThePlayersWindowWithTheSamePixels)
{
    const auto layer_look = [](RenderScene& scene) -> NState_Abstract& {
        return scene.host.Vars().current_screenspace()->GetAbstractState(NStateGetMethod::PUSH);
    };
    struct Row {
        const char* label;
        CoreMath::Vector2i render_size;
        std::function<void(RenderScene&, TestSprite& low, TestSprite& high)> build;
        bool straight;
        int depth_layers;
    };
    const Row rows[] = {
        {"sprites in layer order, translucent and filtered", {64, 64},
         [](RenderScene&, TestSprite&, TestSprite& high) {
             high.Tint({255, 200, 100, 180});
         },
         true, 0},
        {"an object on the camera between them", {64, 64},
         [](RenderScene& scene, TestSprite&, TestSprite&) {
             scene.Add(L"hud")->Place(2, 30, 15).Size(30, 6).Tint({0, 255, 0, 128}).Camera(CameraRelationship::on_camera);
         },
         true, 0},
        {"depth testing off", {64, 64},
         [](RenderScene& scene, TestSprite&, TestSprite&) { scene.host.Vars().use_depth_test.setCurVal(false); },
         true, 0},
        {"a sprite turned about x: its depth varies over it", {64, 64},
         [](RenderScene&, TestSprite&, TestSprite& high) {
             high.GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetRotation(40.0f, 0.0f, 0.0f);
         },
         false, 1},
        {"a screen space at half alpha", {64, 64},
         [&](RenderScene& scene, TestSprite&, TestSprite&) {
             layer_look(scene).GetComponent<CColour>().SetRaw({255, 255, 255, 128});
         },
         false, 0},
        {"a render parent", {64, 64},
         [](RenderScene&, TestSprite& low, TestSprite&) { low.RenderAs(RenderType::render_parent); }, false, 1},
        {"a render size other than the window's", {64, 32}, [](RenderScene&, TestSprite&, TestSprite&) {}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        RenderScene scene(row.render_size);
        auto low = scene.Add(L"low");
        low->Place(6.3f, 5.6f, 10);
        ShowGradient(*low, 30, 26);
        auto high = scene.Add(L"high");
        high->Place(20.6f, 14.2f, 20);
        ShowGradient(*high, 37, 29);
        row.build(scene, *low, *high);
        CRenderMgr& render = scene.host.Render();

        // Through the target, as a host other than the player draws.
        ASSERT_TRUE(scene.Frame());
        EXPECT_FALSE(render.FrameOnlyInWindow());
        const Image::Image2D window = WindowPicture();
        const Image::Image2D main = MainPicture(render);

        CoreHelper::CoreVars().app_type = 1;
        Testing::CheckCapture capture;
        ASSERT_TRUE(scene.Frame());
        EXPECT_EQ(render.FrameOnlyInWindow(), row.straight);
        EXPECT_EQ(render.GetDepthTestedLayers(), row.depth_layers);
        EXPECT_EQ(render.GetBoundBuffers().size(), 1u);
        ExpectSamePicture(WindowPicture(), window);
        const std::shared_ptr<Texture> shot = render.GetScreenshot();
        ASSERT_TRUE(shot && shot->GetImageData());
        ExpectSamePicture(*shot->GetImageData(), main);
        EXPECT_FALSE(render.FrameOnlyInWindow());
        ExpectSamePicture(MainPicture(render), main);
        EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    }
}

// A red square drawn straight into the window at (4, 4), then moved to (40, 40) with rendering off:
// the window keeps the first frame.
void DrawIntoTheWindowThenHoldRendering(RenderScene& scene)
{
    CoreHelper::CoreVars().app_type = 1;
    auto sprite = scene.Add(L"red");
    sprite->Place(4, 4, 10).Size(8, 8).Tint(kRedColour);
    CRenderMgr& render = scene.host.Render();
    ASSERT_TRUE(scene.Frame());
    ASSERT_TRUE(render.FrameOnlyInWindow());
    EXPECT_FALSE(render.KeptWindowPicture());

    sprite->Place(40, 40, 10);
    scene.host.Vars().allow_render.setCurVal(false);
    EXPECT_FALSE(scene.Frame());
    ASSERT_TRUE(render.KeptWindowPicture());
}

// Turning rendering off keeps the last picture: after a frame drawn into the window the window
// keeps it and nothing is presented; once the window lost it, the scene as it stands is drawn.
TEST_F(RenderObjectsTest, WithRenderingOffTheWindowKeepsTheFrameDrawnStraightIntoIt)
{
    RenderScene scene({64, 64});
    ASSERT_NO_FATAL_FAILURE(DrawIntoTheWindowThenHoldRendering(scene));
    CRenderMgr& render = scene.host.Render();
    ExpectNear(Testing::RenderHost::WindowPixel(8, 8), {255, 0, 0, 255});
    ExpectNear(Testing::RenderHost::WindowPixel(44, 44), {0, 0, 0, 255});
    // Nothing has drawn through the main target: its storage is not made yet.
    ASSERT_EQ(render.GetBoundBuffers().size(), 1u);
    EXPECT_FALSE(render.GetBoundBuffers().front()->IsMade());

    // An expose: the picture must come from somewhere.
    render.RedrawNextFrame();
    EXPECT_FALSE(scene.Frame());
    EXPECT_FALSE(render.KeptWindowPicture());
    EXPECT_FALSE(render.FrameOnlyInWindow());
    EXPECT_TRUE(render.GetBoundBuffers().front()->IsMade());
    ExpectNear(Testing::RenderHost::WindowPixel(8, 8), {0, 0, 0, 255});
    ExpectNear(Testing::RenderHost::WindowPixel(44, 44), {255, 0, 0, 255});
    // From then on the main target holds the picture again, as it did before.
    EXPECT_FALSE(scene.Frame());
    EXPECT_FALSE(render.KeptWindowPicture());

    scene.host.Vars().allow_render.setCurVal(true);
    ASSERT_TRUE(scene.Frame());
    EXPECT_TRUE(render.FrameOnlyInWindow());
}

// Warming the copy into the window writes nothing there: the window keeps the frame drawn straight
// into it, which it is showing, and the next frame copied from the main target shows that frame's
// picture. The copy is warmed once per quad.
TEST_F(RenderObjectsTest, WarmingTheWindowsCopyLeavesTheWindowAsItWas)
{
    RenderScene scene({64, 64});
    ASSERT_NO_FATAL_FAILURE(DrawIntoTheWindowThenHoldRendering(scene));
    CRenderMgr& render = scene.host.Render();

    EXPECT_TRUE(render.PrepareCopiedFrame());
    EXPECT_FALSE(render.PrepareCopiedFrame());
    ExpectNear(Testing::RenderHost::WindowPixel(8, 8), {255, 0, 0, 255});
    ExpectNear(Testing::RenderHost::WindowPixel(44, 44), {0, 0, 0, 255});

    render.RedrawNextFrame();
    EXPECT_FALSE(scene.Frame());
    EXPECT_FALSE(render.FrameOnlyInWindow());
    ExpectNear(Testing::RenderHost::WindowPixel(8, 8), {0, 0, 0, 255});
    ExpectNear(Testing::RenderHost::WindowPixel(44, 44), {255, 0, 0, 255});
}

}  // namespace
}  // namespace zav
