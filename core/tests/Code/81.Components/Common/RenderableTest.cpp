/*
 * Tests the drawing settings of CRenderable: their defaults, what is saved and loaded, the render
 * type an object takes from its ancestors, which objects a save screenshot leaves out, and how a
 * script word picks the camera relationship. Several results depend on state outside the
 * component, such as system variables, the engine state and the parser's auto_on_camera, so the
 * tests set that state before they ask. Raw values are compared where the resolved value would
 * hide whether a setting was made at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "CommonFixture.h"
#include "Support/CheckCapture.h"
#include "Support/ParserGame.h"

namespace zav::Testing {
namespace {

using RenderProbe = ProbeWith<CRenderable>;

TEST(RenderableTest, NewRenderableIsNormalAndSavesBlendAlpha)
{
    // The scene supplies the system variables from which unset smoothing is resolved, although no
    // object is added to it.
    SceneFixture scene;
    const CRenderable renderable;
    EXPECT_EQ(renderable._render_type_raw, RenderType::normal);
    EXPECT_EQ(renderable.getRenderType(), RenderType::normal);
    EXPECT_EQ(renderable._camera_relationship, CameraRelationship::camera_default);
    EXPECT_EQ(renderable._same_z_resolution, 0);
    EXPECT_FALSE(renderable.GetTextureSmoothRaw().has_value());

    // Unset smoothing follows the system default, whichever way it points.
    for (const bool quality : {false, true}) {
        scene.sysVars().imageDefaultQuality.setCurVal(quality ? ImageQuality::smooth : ImageQuality::as_is);
        // The same object answers differently after the default changes, so the default is looked
        // up on each call and not stored in the component.
        EXPECT_EQ(renderable.GetTextureSmooth(), quality);
    }

    pugi::xml_document doc;
    // Neither the render type nor the unset smoothing appears in the element; the six blend values
    // are written even when they are the defaults.
    EXPECT_EQ(ElementText(SaveComponent(doc, renderable)),
              "<CRenderable _camera_relationship=\"0\" _same_z_resolution=\"0\" blendMode.rgbSrcFactor=\"770\" "
              "blendMode.rgbDstFactor=\"771\" blendMode.rgbEquation=\"32774\" blendMode.alphaSrcFactor=\"1\" "
              "blendMode.alphaDstFactor=\"771\" blendMode.alphaEquation=\"32774\"/>");
}

// The first object is a render_parent but loads as normal, and the two must still compare equal.
// Equality therefore leaves the render type out, just as saving does.
TEST(RenderableTest, RoundTripKeepsSettingsButNotTheRenderType)
{
    SceneFixture scene;
    scene.sysVars().imageDefaultQuality.setCurVal(ImageQuality::smooth);

    CRenderable smooth;
    smooth._render_type_raw = RenderType::render_parent;
    smooth._camera_relationship = CameraRelationship::lock_xy;
    smooth._same_z_resolution = 1;
    smooth.blendMode = *FindBlendPreset(L"BlendScreen");
    // False differs from the system default, so a lost value would show.
    smooth.SetTextureSmooth(false);

    // Here smoothing stays unset while the system default is smooth. Saving the resolved value
    // would turn "follow the default" into a fixed true.
    CRenderable unset;
    unset._camera_relationship = CameraRelationship::view_2d;

    for (const CRenderable* saved : {&smooth, &unset}) {
        pugi::xml_document doc;
        const auto loaded = CRenderable::CreateFromData(SaveComponent(doc, *saved));
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(*loaded == *saved);
        EXPECT_EQ(loaded->_camera_relationship, saved->_camera_relationship);
        EXPECT_EQ(loaded->_same_z_resolution, saved->_same_z_resolution);
        EXPECT_EQ(loaded->blendMode, saved->blendMode);
        // The raw optional keeps unset, true and false apart; GetTextureSmooth would return true
        // for both unset and true here.
        EXPECT_EQ(loaded->GetTextureSmoothRaw(), saved->GetTextureSmoothRaw());
        EXPECT_EQ(loaded->_render_type_raw, RenderType::normal);
    }
    pugi::xml_document doc;
    EXPECT_FALSE(SaveComponent(doc, unset).attribute("texture_smooth"));
}

// Each missing blend attribute falls back on its own, so an element with one value changes that
// value and leaves the other five at the BlendAlpha setting.
TEST(RenderableTest, MissingBlendAttributesLoadAsBlendAlpha)
{
    struct Case {
        const char* element;
        BlendMode expected;
    };
    BlendMode onlyDst;
    onlyDst.rgbDstFactor = NBlendGL::ONE;
    // Zero is a real factor and must not be taken for a missing attribute: a reader that did so
    // would load the default 770 here.
    BlendMode zeroSrc;
    zeroSrc.rgbSrcFactor = NBlendGL::ZERO;
    const std::vector<Case> cases = {
        {"<CRenderable/>", BlendMode::BlendAlpha()},
        {"<CRenderable _camera_relationship=\"1\" _same_z_resolution=\"1\"/>", BlendMode::BlendAlpha()},
        // Present values load as written, zero included.
        {"<CRenderable blendMode.rgbDstFactor=\"1\"/>", onlyDst},
        {"<CRenderable blendMode.rgbSrcFactor=\"0\"/>", zeroSrc},
        {"<CRenderable blendMode.rgbSrcFactor=\"774\" blendMode.rgbDstFactor=\"0\" blendMode.rgbEquation=\"32774\" "
         "blendMode.alphaSrcFactor=\"774\" blendMode.alphaDstFactor=\"0\" blendMode.alphaEquation=\"32774\"/>",
         *FindBlendPreset(L"BlendMultiply")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.element));
        const auto loaded = CRenderable::CreateFromData(doc.first_child());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->blendMode, c.expected);
        EXPECT_FALSE(loaded->GetTextureSmoothRaw().has_value());
    }
}

TEST(RenderableTest, AnotherElementIsRefused)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CColour/>"));
    CheckCapture capture;
    EXPECT_FALSE(CRenderable::CreateFromData(doc.first_child()));
    EXPECT_EQ(capture.Checks(), 1);
    // The text of the failed check has to name the element that was expected.
    EXPECT_NE(capture.Text().find("CRenderable"), std::string::npos);
}

// The type of a descendant is worked out from its ancestors when asked. Only one object is marked
// below; the child and grandchild keep a raw normal yet report child_of_render_parent, while the
// objects above and beside the marked one are unaffected.
TEST(RenderableTest, EveryDepthBelowARenderParentReportsChild)
{
    SceneFixture scene;
    auto grandparent = scene.Add<RenderProbe>(L"grandparent");
    auto parent = scene.Add<RenderProbe>(L"render_parent");
    auto child = scene.Add<RenderProbe>(L"child");
    auto grandchild = scene.Add<RenderProbe>(L"grandchild");
    auto outside = scene.Add<RenderProbe>(L"outside");
    ASSERT_TRUE(grandparent && parent && child && grandchild && outside);
    ASSERT_TRUE(SceneFixture::Attach(*grandparent, parent));
    ASSERT_TRUE(SceneFixture::Attach(*parent, child));
    ASSERT_TRUE(SceneFixture::Attach(*child, grandchild));
    parent->Get<CRenderable>(NStateGetMethod::PUSH)._render_type_raw = RenderType::render_parent;

    EXPECT_EQ(grandparent->Get<CRenderable>().getRenderType(), RenderType::normal);
    EXPECT_EQ(parent->Get<CRenderable>().getRenderType(), RenderType::render_parent);
    EXPECT_EQ(child->Get<CRenderable>().getRenderType(), RenderType::child_of_render_parent);
    EXPECT_EQ(grandchild->Get<CRenderable>().getRenderType(), RenderType::child_of_render_parent);
    EXPECT_EQ(outside->Get<CRenderable>().getRenderType(), RenderType::normal);
}

TEST(RenderableTest, SaveScreenshotLeavesOutUnnamedAndExcludedObjects)
{
    SceneFixture scene;
    // The exclusion is a pattern on names: it matches secret_1 but not shown, and the object with
    // the empty name is left out for that reason alone.
    scene.sysVars().noSaveScreenshotRange.setCurVal(L"secret_.*");
    auto shown = std::make_shared<RenderProbe>(L"shown");
    auto unnamed = std::make_shared<RenderProbe>(L"");
    auto excluded = std::make_shared<RenderProbe>(L"secret_1");

    // Outside a save screenshot everything is drawn, and nothing is logged.
    {
        // The inner block ends this capture before the next begins, so its count covers this loop
        // only.
        CheckCapture capture;
        for (auto* obj : {shown.get(), unnamed.get(), excluded.get()})
            EXPECT_TRUE(obj->Get<CRenderable>().IsRenderable());
        EXPECT_EQ(capture.Count("NOT SAVING IN SS"), 0);
    }

    // The former state comes back when the test returns, so later tests do not run as if a
    // screenshot were being taken.
    ScopedEngineState screenshot(EngineState::save_screenshot);
    CheckCapture capture;
    EXPECT_TRUE(shown->Get<CRenderable>().IsRenderable());
    EXPECT_FALSE(unnamed->Get<CRenderable>().IsRenderable());
    EXPECT_FALSE(excluded->Get<CRenderable>().IsRenderable());
    // One message comes from the unnamed object and one from secret_1. These are log lines and not
    // failed checks, so the check count stays 0.
    EXPECT_EQ(capture.Count("NOT SAVING IN SS: "), 2);
    EXPECT_EQ(capture.Count("NOT SAVING IN SS: secret_1"), 1);
    EXPECT_EQ(capture.Checks(), 0);

    // A renderable of no object cannot be asked about its name.
    const CRenderable loose;
    EXPECT_FALSE(loose.IsRenderable());
    EXPECT_EQ(capture.Checks(), 1);
}

TEST(RenderableTest, CameraWords)
{
    ParserGame game;
    // The script only has to let the game start; the test needs its Main() for the auto_on_camera
    // variable.
    game.WriteScript("main.txt", "wait\n");
    ASSERT_TRUE(game.Init());

    // The two flags are separate answers: present says that a relationship was decided, consumed
    // that the token at the index was used for it. With auto_on_camera set and the word "nearby",
    // the result is on_camera, present but not consumed, so the word remains for others to read.
    struct Case {
        std::vector<std::wstring> tokens;
        int32_t index;
        bool autoOnCamera;
        CameraRelationship value;
        bool present;
        bool consumed;
    };
    using CR = CameraRelationship;
    // An index of 2 with two tokens lies just past the end and counts as no word, not as an error.
    const std::vector<Case> cases = {
        {{L"bg", L"a", L"on_camera"}, 2, false, CR::on_camera, true, true},
        {{L"bg", L"a", L"lock_y"}, 2, false, CR::lock_y, true, true},
        {{L"bg", L"a", L"lock_xy"}, 2, false, CR::lock_xy, true, true},
        {{L"bg", L"a", L"2DView"}, 2, false, CR::view_2d, true, true},
        {{L"bg", L"a", L"3DView"}, 2, false, CR::view_3d, true, true},
        // auto_on_camera wins over the word, which is still used up.
        {{L"bg", L"a", L"3DView"}, 2, true, CR::on_camera, true, true},
        {{L"bg", L"a", L"nearby"}, 2, false, CR::camera_default, false, false},
        {{L"bg", L"a", L"nearby"}, 2, true, CR::on_camera, true, false},
        // Only the token at the index counts.
        {{L"bg", L"3DView", L"a"}, 2, false, CR::camera_default, false, false},
        {{L"bg", L"a"}, 2, false, CR::camera_default, false, false},
        {{L"bg", L"a"}, 2, true, CR::on_camera, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tokens.size() << " tokens, index " << c.index << ", auto "
                                        << c.autoOnCamera);
        // The setting lasts from one case to the next, so each case writes its own value, false
        // included.
        game.Main().auto_on_camera.setCurVal(c.autoOnCamera);
        const CRenderable::CameraWord word = CRenderable::ParseCameraRelationship(c.tokens, c.index);
        EXPECT_EQ(word.value, c.value);
        EXPECT_EQ(word.present, c.present);
        EXPECT_EQ(word.consumed, c.consumed);
    }
}

}  // namespace
}  // namespace zav::Testing
