/*
 * Drives the component that ties a scene object to the pointer, and checks the camera manager's
 * back-buffer handling. UpdateInput reads the pointer, wheel and click and stores a
 * camera-relative centre; Update adds to the elapsed time and turns that centre into a transform
 * position. A click accepted after the first second writes the placement to
 * CoreVars().manipulation and ends the object. The managers and CoreVars are process-wide, so the
 * tests put back or clear what they change there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/81.Components/Editor/ManipulateObj.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Support/CheckCapture.h"
#include "Support/RecordingApp.h"
#include "Support/ReportCapture.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::Probe;
using Testing::RecordingApp;
using Testing::ReportCapture;
using Testing::SceneFixture;

// A scene with its camera, input and camera managers at a 200 × 200 back buffer, editing mode at
// line 0, and one object under the root that carries a transform.
class ManipulateObjTest : public ::testing::Test {
protected:
    // The managers must exist before a component is attached and updated. The 200 × 200 back
    // buffer puts the view centre at (100, 100), and the 20 × 10 bounds put the object's centre
    // (10, 5) from its top left corner; the expected numbers below rest on both.
    ManipulateObjTest()
    {
        scene.AddSystemObjects();
        CInputMgr::Create();
        CCameraMgr::Create(scene.entities().pCamera);
        CCameraMgr::GetInstance().setBackbufferSize({200, 200});
        obj = scene.Add(L"target");
        transform = &obj->GetState(NStateGetMethod::PUSH).AddComponent<CTransform>();
        transform->SetBounds(20.0f, 10.0f, 0.0f);
    }
    ~ManipulateObjTest() override
    {
        // The destructor body runs before the members are destroyed, so the managers go while the
        // scene they were built on still exists. An uncleared manipulation result would be visible
        // to the next test.
        CCameraMgr::Destroy();
        CInputMgr::Destroy();
        CoreHelper::CoreVars().viewport_size = _viewport;
        CoreHelper::CoreVars().manipulation.Clear();
    }

    // Loops call this once per case on the same object and rely on getting a component without the
    // previous case's centre. In the pointer test the last row expects zero right after a row that
    // stored (50, -60, -3).
    CManipulateObj& Attach(int32_t flags)
    {
        return obj->GetState(NStateGetMethod::PUSH).AddComponent<CManipulateObj>(flags);
    }
    static CInputMgr& Input() { return CInputMgr::GetInstance(); }
    static void SetMouse(float x, float y) { Input()._mouse_zav_position = {x, y}; }
    static void SetClick(KeyState state) { Input().GetZavKeyStateInfo(L"l.click").state = state; }
    CTransform& CameraTransform() { return scene.entities().pCamera->GetState().GetComponent<CTransform>(); }
    // Adds half the bounds to the top left corner: a corner at (140, 35) with bounds 20 × 10 gives
    // (150, 40). The scale plays no part.
    static CoreMath::Vector2f Centre(const CTransform& t)
    {
        const CoreMath::Vector3f p = t.getZavPositionTLXYR();
        const CoreMath::Vector3f b = t.GetBounds();
        return {p.x() + 0.5f * b.x(), p.y() + 0.5f * b.y()};
    }

    // This initialiser runs before the constructor body, so it holds the size from before
    // setBackbufferSize overwrote it. The destructor writes it back.
    CoreMath::Vector2i _viewport = CoreHelper::CoreVars().viewport_size;
    SceneFixture scene;
    std::shared_ptr<Probe> obj;
    CTransform* transform = nullptr;
};

TEST_F(ManipulateObjTest, PointerGivesTheCentreRelativeToTheCamera)
{
    struct Case {
        int32_t flags;
        float mouseX, mouseY;
        CoreMath::Vector3f expected;
    };
    // The expected x and y are the pointer minus half the back buffer: 150 - 100 = 50 and 40 - 100
    // = -60. The depth of -3 comes with the follow flag only.
    const Case cases[] = {
        {CManipulateObj::follow_mouse, 100.0f, 100.0f, {0.0f, 0.0f, -3.0f}},
        {CManipulateObj::follow_mouse | CManipulateObj::wheel_scales, 150.0f, 40.0f, {50.0f, -60.0f, -3.0f}},
        // Without the follow flag the pointer is ignored.
        {CManipulateObj::wheel_scales, 150.0f, 40.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mouse " << c.mouseX << "," << c.mouseY << " flags " << c.flags);
        CManipulateObj& manip = Attach(c.flags);
        SetMouse(c.mouseX, c.mouseY);
        // False means that no placement was committed; the centre is stored all the same.
        EXPECT_FALSE(manip.UpdateInput());
        EXPECT_EQ(manip._camera_relative_center_position, c.expected);
    }
}

TEST_F(ManipulateObjTest, UpdatePutsTheCentreUnderThePointerInFrontOfAFlatCamera)
{
    CManipulateObj& manip = Attach(CManipulateObj::follow_mouse);
    SetMouse(150.0f, 40.0f);
    // Created before Update so that it catches the position message that call logs.
    CheckCapture capture;
    manip.UpdateInput();
    manip.Update(16.0);

    // The camera-relative (50, -60) is added to the view centre (100, 100), which brings the
    // object back under the pointer at (150, 40).
    const CoreMath::Vector2f centre = Centre(*transform);
    EXPECT_FLOAT_EQ(centre.x(), 150.0f);
    EXPECT_FLOAT_EQ(centre.y(), 40.0f);
    // Just in front of the camera at layer 3000, then limited for the flat camera.
    EXPECT_FLOAT_EQ(transform->GetR(), 80.0f);
    // The log shows the depth before the limit: 299997 is 300000 with the relative -3 added, while
    // the transform ends at 80.
    EXPECT_EQ(capture.Count("_camera_relative_center_position: (50, -60, -3), result: (150, 40, 299997)"), 1)
        << capture.Text();
    EXPECT_EQ(capture.Checks(), 0);
}

TEST_F(ManipulateObjTest, LayerLimitOnlyUnderAFlatUnturnedCamera)
{
    struct Case {
        const char* label;
        int32_t cameraType;
        float cameraRotationY;
        bool limited;
    };
    // The limit needs both conditions, camera type 1 and no turn about y, so the second and third
    // rows break one each.
    const Case cases[] = {
        {"2D, unturned", 1, 0.0f, true},
        {"3D", 2, 0.0f, false},
        {"2D, turned about y", 1, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sCamera& record = scene.entities().pCamera->GetState();
        record._mode.type = c.cameraType;
        CameraTransform().SetRotation(0.0f, c.cameraRotationY, 0.0f);
        CManipulateObj& manip = Attach(CManipulateObj::follow_mouse);
        // UpdateInput is not called, so the relative centre is still zero and an unlimited object
        // lands at the camera's own layer, which satisfies the bound of 2999.
        manip.Update(16.0);
        if (c.limited)
            EXPECT_FLOAT_EQ(transform->GetR(), 80.0f);
        else
            EXPECT_GT(transform->GetR(), 2999.0f);
    }
}

TEST_F(ManipulateObjTest, FreeCameraModeChoosesTheViewOrLeavesTheObject)
{
    // The editor's view sits 500 pixels right of the camera object's.
    CCameraMgr::GetInstance().GetEditorTransform().SetXY(500.0f, 0.0f);
    struct Case {
        int32_t mode;
        float centreX;
        int logs;
    };
    // With the pointer at the view centre the relative x is 0, so the result is the chosen view's
    // centre: 100 for the camera object and 500 + 100 = 600 for the editor's view. Only mode 0
    // logs the position.
    const Case cases[] = {
        {0, 100.0f, 1},
        {1, 600.0f, 0},
        {2, 7.0f, 0},  // left where it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        CCameraMgr::GetInstance().SetFreeCameraMode(c.mode);
        // Resets the object to a place neither view would give; otherwise mode 2 could not be told
        // from a leftover of the row before.
        transform->SetCenterXY(7.0f, 7.0f);
        CManipulateObj& manip = Attach(CManipulateObj::follow_mouse);
        SetMouse(100.0f, 100.0f);
        manip.UpdateInput();
        CheckCapture capture;
        manip.Update(16.0);
        EXPECT_FLOAT_EQ(Centre(*transform).x(), c.centreX);
        EXPECT_EQ(capture.Count("_camera_relative_center_position"), c.logs);
    }
}

TEST_F(ManipulateObjTest, ClicksInTheFirstSecondAreIgnored)
{
    // With flags 0 neither pointer nor wheel matters, so only time and click state decide. The
    // elapsed time goes 600, 999, 1599 ms; the commit test below shows that exactly 1000 ms is
    // enough.
    CManipulateObj& manip = Attach(0);
    SetClick(KeyState::down);
    manip.Update(600.0);
    EXPECT_FALSE(manip.UpdateInput());
    EXPECT_FALSE(CoreHelper::CoreVars().manipulation.ready);
    EXPECT_EQ(obj->GetRunState(), NRunState::running);

    manip.Update(399.0);
    EXPECT_FALSE(manip.UpdateInput()) << "999 ms is still inside the first second";

    manip.Update(600.0);
    EXPECT_FLOAT_EQ(manip.GetElapsedMs(), 1599.0f);
    // A click held from before is not a new click.
    SetClick(KeyState::pressed);
    EXPECT_FALSE(manip.UpdateInput());
    EXPECT_EQ(obj->GetRunState(), NRunState::running);

    SetClick(KeyState::down);
    CheckCapture capture;
    // One accepted click has three effects: the result is marked ready, the object is terminated
    // and a message is logged.
    EXPECT_TRUE(manip.UpdateInput());
    EXPECT_TRUE(CoreHelper::CoreVars().manipulation.ready);
    EXPECT_EQ(obj->GetRunState(), NRunState::terminated);
    EXPECT_EQ(capture.Count("chosen manipulate entity coordinates \n"), 1) << capture.Text();
}

TEST_F(ManipulateObjTest, WheelScalesByTenPercentOnlyWithItsFlag)
{
    struct Case {
        int32_t flags;
        int32_t wheel;
        float scale;
    };
    // Only the sign of the wheel counts: a positive delta takes 10 off 100 and a negative one adds
    // 10, so a delta of 3 gives 90 and not 70.
    const Case cases[] = {
        {CManipulateObj::wheel_scales, 1, 90.0f},
        {CManipulateObj::wheel_scales, -1, 110.0f},
        {CManipulateObj::wheel_scales, 3, 90.0f},  // one step per frame, however far it turned
        {CManipulateObj::wheel_scales, 0, 100.0f},
        {CManipulateObj::follow_mouse, 1, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wheel " << c.wheel << " flags " << c.flags);
        // All rows share one transform, and the wheel changes its present scale, so without this
        // reset a row would start from the previous row's result.
        transform->SetScale(100.0f, 100.0f, 100.0f);
        CManipulateObj& manip = Attach(c.flags);
        Input().CurFrameData().wheel_delta = c.wheel;
        manip.UpdateInput();
        const CoreMath::Vector3f scale = transform->GetScale();
        EXPECT_FLOAT_EQ(scale.x(), c.scale);
        EXPECT_FLOAT_EQ(scale.y(), c.scale);
        EXPECT_FLOAT_EQ(scale.z(), c.scale);
    }
}

TEST_F(ManipulateObjTest, CommitWritesThePositionAtTheMainCreateOrigin)
{
    // The origin is a fraction of the bounds. With (0.5, 0.5) the committed point is 300 + 0.5 ×
    // 200 = 400 and 250 + 0.5 × 100 = 300; the layer passes through unchanged.
    CParserMgr::GetInstance().MainParser()->obj_create_origin.setCurVal({0.5f, 0.5f, 0.0f});
    CManipulateObj& manip = Attach(0);
    // Supplies the minimum age in one step, so the click below is accepted.
    manip.Update(1000.0);
    // Placed after Update, which centres the object in front of the camera.
    transform->SetBounds(200.0f, 100.0f, 0.0f);
    transform->SetXYR(300.0f, 250.0f, 12.0f);
    transform->SetScale(90.7f, 50.0f, 100.0f);
    SetClick(KeyState::down);
    ASSERT_TRUE(manip.UpdateInput());

    const ManipulationResult& result = CoreHelper::CoreVars().manipulation;
    EXPECT_TRUE(result.ready);
    EXPECT_FLOAT_EQ(result.x, 400.0f);
    EXPECT_FLOAT_EQ(result.y, 300.0f);
    EXPECT_FLOAT_EQ(result.r, 12.0f);
    EXPECT_EQ(result.scale, 90) << "the x scale, truncated";

    // A new manipulation drops a result nobody took.
    CManipulateObj fresh(0);
    // Constructing the component is enough to clear the result; this one is never attached or
    // updated.
    EXPECT_FALSE(CoreHelper::CoreVars().manipulation.ready);
}

TEST_F(ManipulateObjTest, GameplayModeRefusesAndEndsTheObject)
{
    // Both flags, a moved pointer, a turned wheel and a fresh click are all set, so any input
    // handled despite gameplay mode would show in the checks below.
    CManipulateObj& manip = Attach(CManipulateObj::follow_mouse | CManipulateObj::wheel_scales);
    scene.lines.SetGameplayMode(true);
    SetMouse(150.0f, 40.0f);
    Input().CurFrameData().wheel_delta = 1;
    SetClick(KeyState::down);
    {
        // The inner scope limits the capture to UpdateInput, which must fail exactly one check.
        ReportCapture capture;
        EXPECT_FALSE(manip.UpdateInput());
        EXPECT_EQ(capture.Checks(), 1);
        const std::string report = capture.Text();
        EXPECT_NE(report.find("FAILED CHECK: !corevars.gameplaymode"), std::string::npos) << report;
        EXPECT_NE(report.find("FUNCTION:UpdateInput"), std::string::npos) << report;
    }
    EXPECT_EQ(manip._camera_relative_center_position, CoreMath::Vector3f());
    EXPECT_FLOAT_EQ(transform->GetScale().x(), 100.0f);
    EXPECT_FALSE(CoreHelper::CoreVars().manipulation.ready);

    // UpdateInput only refuses; it is Update that ends the object, with a run state of its own
    // rather than the plain terminated of a commit.
    manip.Update(2000.0);
    EXPECT_EQ(obj->GetRunState(), NRunState::terminated_gameplay);
}

TEST(CameraMgrTest, BackBufferSizeResetsTheCameraAndSizesTheFreeCamera)
{
    // Does not use the fixture above: the camera slot has to start empty here, so that Create is
    // seen to fill it.
    SceneFixture scene;
    const CoreMath::Vector2i viewport = CoreHelper::CoreVars().viewport_size;
    // Zeroed so that the 320 × 240 found later can only come from setBackbufferSize.
    CoreHelper::CoreVars().viewport_size = {0, 0};
    CCameraMgr& mgr = CCameraMgr::Create(scene.entities().pCamera);
    ASSERT_NE(scene.entities().pCamera, nullptr) << "an empty slot gets a camera";

    mgr.setBackbufferSize({320, 240});
    EXPECT_EQ(mgr.GetBackbufferSize(), CoreMath::Vector2i(320, 240));
    EXPECT_EQ(CoreHelper::CoreVars().viewport_size, CoreMath::Vector2i(320, 240));
    CTransform& camera = scene.entities().pCamera->GetState().GetComponent<CTransform>();
    EXPECT_EQ(camera.GetBounds(), CoreMath::Vector3f(320.0f, 240.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera.GetR(), 3000.0f);
    EXPECT_TRUE(camera._is_camera_transform);
    EXPECT_EQ(mgr.GetEditorTransform().GetBounds(), CoreMath::Vector3f(320.0f, 240.0f, 0.0f));
    // The free camera gets the same bounds as the camera object but sits at layer 200 instead of
    // 3000.
    EXPECT_FLOAT_EQ(mgr.GetEditorTransform().GetR(), 200.0f);
    EXPECT_EQ(mgr.GetFreeCameraMode(), 0);

    {
        // Without a camera the size is still kept.
        scene.entities().pCamera.reset();
        // The missing camera costs one failed check, but the new size must still be stored.
        CheckCapture capture;
        mgr.setBackbufferSize({640, 480});
        EXPECT_EQ(capture.Checks(), 1);
        EXPECT_EQ(mgr.GetBackbufferSize(), CoreMath::Vector2i(640, 480));
    }
    {
        // A negative width makes FreeCameraReset stop at its check. The x of 5 set beforehand
        // shows that the transform was left alone.
        CoreHelper::CoreVars().viewport_size = {-1, 10};
        mgr.GetEditorTransform().SetXY(5.0f, 5.0f);
        ReportCapture capture;
        mgr.FreeCameraReset();
        EXPECT_EQ(capture.Checks(), 1);
        const std::string report = capture.Text();
        EXPECT_NE(report.find("FAILED CHECK: viewport_size.x >= 0 && viewport_size.y >= 0"), std::string::npos)
            << report;
        EXPECT_FLOAT_EQ(mgr.GetEditorTransform().getZavPositionTLXYR().x(), 5.0f);
    }
    CCameraMgr::Destroy();
    CoreHelper::CoreVars().viewport_size = viewport;
}

}  // namespace
}  // namespace zav
