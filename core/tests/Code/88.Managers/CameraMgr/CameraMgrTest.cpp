// The camera matrices and the free camera, without GL.
#include "Code/88.Managers/CameraMgr/CameraMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Support/ReportCapture.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

using Testing::ReportCapture;

// A core with one engine state, the camera manager at 1280 x 720 with the camera as its reset leaves
// it, and the input manager.
class CameraMgrTest : public ::testing::Test {
protected:
    // The camera manager is created with the camera that CoreHelper::Entities() supplies, so the
    // core is set up first. The matrices are computed last, once the size of 1280 x 720 is known.
    CameraMgrTest()
    {
        CoreHelper::CoreVars(true);
        CoreMgr::Create(&_app).vnstates.push_back(std::make_shared<VNState>());
        CInputMgr::Create();
        CCameraMgr::Create(CoreHelper::Entities().pCamera).setBackbufferSize({1280, 720});
        Mgr().RecomputeMatrices();
    }
    // Takes everything down in the reverse order of its creation.
    ~CameraMgrTest() override
    {
        CCameraMgr::Destroy();
        CInputMgr::Destroy();
        CoreMgr::Destroy();
        CoreHelper::CoreVars(true);
    }

    static CCameraMgr& Mgr() { return CCameraMgr::GetInstance(); }
    static NCamera& Camera() { return *CoreHelper::Entities().pCamera; }
    static CTransform& CameraTransform() { return Camera().GetState().GetComponent<CTransform>(); }
    // Carries a point through the matrix and divides by w, which a perspective matrix makes depend
    // on depth. Points in view end up with each component between -1 and 1.
    static glm::vec3 Clip(const glm::mat4& m, const glm::vec3& p)
    {
        const glm::vec4 c = m * glm::vec4(p, 1.0f);
        return glm::vec3(c) / c.w;
    }
    // Checks where a pixel at z 0 lands, ignoring the resulting depth. Pixel y grows downwards and
    // clip y upwards, so pixel 0,0 belongs at -1,1 and not at -1,-1.
    static void ExpectClip(const glm::mat4& m, const glm::vec2& pixel, const glm::vec2& clip)
    {
        const glm::vec3 c = Clip(m, {pixel, 0.0f});
        EXPECT_NEAR(c.x, clip.x, 1e-4f) << pixel.x << ", " << pixel.y;
        EXPECT_NEAR(c.y, clip.y, 1e-4f) << pixel.x << ", " << pixel.y;
    }

private:
    Testing::RecordingApp _app;
};

TEST_F(CameraMgrTest, TheResetCameraMapsTheRenderAreaOntoClipSpace)
{
    // The two relationships part once the camera is zoomed, but with the camera as reset they have
    // to agree on where the corners and the centre go.
    for (const CameraRelationship relationship : {CameraRelationship::on_camera, CameraRelationship::camera_default}) {
        SCOPED_TRACE(static_cast<int>(relationship));
        const glm::mat4& m = Mgr().GetViewProjectionMatrix(relationship);
        ExpectClip(m, {0, 0}, {-1, 1});
        ExpectClip(m, {1280, 720}, {1, -1});
        ExpectClip(m, {640, 360}, {0, 0});
    }
    // The eye is at layer 3000 looking down -z; the 2D depth range keeps view depths 1 to 400000.
    const glm::mat4& m2d = Mgr().GetViewProjectionMatrix(CameraRelationship::camera_default);
    struct Case {
        float layer;
        bool inside;
    };
    // Layer 3000 is level with the eye, at depth 0 and so nearer than the limit of 1, and 3500
    // lies behind it. Layer 2999 is just in front and must still be inside, as must the negative
    // layer.
    for (const Case c : {Case{2999, true}, Case{0, true}, Case{-1000, true}, Case{3000, false}, Case{3500, false}}) {
        const float z = Clip(m2d, {640, 360, c.layer * CTransform::get_layer_to_z_multiplier()}).z;
        EXPECT_EQ(z >= -1.0f && z <= 1.0f, c.inside) << "layer " << c.layer << " depth " << z;
    }
}

TEST_F(CameraMgrTest, ZoomNarrowsThe2DAreaAndThe3DFieldOfView)
{
    // A copy, so that the matrix from before the zoom is still there to compare after the
    // recompute.
    const glm::mat4 on_camera = Mgr().GetViewProjectionMatrix(CameraRelationship::on_camera);
    // Scale is in percent: 200 is a zoom of 2, so the visible area shrinks from 1280 x 720 to 640
    // x 360 around the centre 640,360. Its corners are then 320,180 and 960,540.
    CameraTransform().SetScale(200.0f, 200.0f, 200.0f);
    Mgr().RecomputeMatrices();
    const glm::mat4& m2d = Mgr().GetViewProjectionMatrix(CameraRelationship::camera_default);
    ExpectClip(m2d, {320, 180}, {-1, 1});
    ExpectClip(m2d, {960, 540}, {1, -1});
    EXPECT_EQ(Mgr().GetViewProjectionMatrix(CameraRelationship::on_camera), on_camera);

    const glm::mat4& p3d = Mgr().GetProjectionMatrix(CameraRelationship::view_3d);
    // In a perspective matrix the entry [1][1] is 1 / tan(fov / 2), so twice the arctangent of its
    // reciprocal gives back the vertical field of view. The absolute value makes a flipped y axis
    // irrelevant.
    const float fov_degrees = 2.0f * std::atan(1.0f / std::abs(p3d[1][1])) * 180.0f / 3.1415927f;
    EXPECT_NEAR(fov_degrees, 22.5f, 1e-3f);
}

TEST_F(CameraMgrTest, TheSkyFollowsTheCamerasTurnButNotItsPosition)
{
    const glm::mat4 sky = Mgr().GetViewProjectionMatrix(CameraRelationship::sky_box);
    CameraTransform().SetXY(300.0f, -120.0f);
    CameraTransform().SetR(1200.0f);
    Mgr().RecomputeMatrices();
    // Compared exactly and not within a tolerance: the camera's place must not enter the sky
    // matrix at all, not even as a rounding difference.
    EXPECT_EQ(Mgr().GetViewProjectionMatrix(CameraRelationship::sky_box), sky);
    EXPECT_NE(Mgr().GetViewProjectionMatrix(CameraRelationship::camera_default),
              Mgr().GetViewProjectionMatrix(CameraRelationship::on_camera));
    CameraTransform().SetRotation(0.0f, 20.0f, 0.0f);
    Mgr().RecomputeMatrices();
    EXPECT_NE(Mgr().GetViewProjectionMatrix(CameraRelationship::sky_box), sky);
}

TEST_F(CameraMgrTest, ALockedObjectFacesTheCameraAndKeepsItsRotation)
{
    CameraTransform().SetRotation(0.0f, 30.0f, 0.0f);
    Mgr().RecomputeMatrices();
    CTransform object;
    object.SetBounds(100.0f, 50.0f, 0.0f);
    object.SetXY(200.0f, 100.0f);
    // Copied after the bounds and the place are set but before the turn, so the two objects differ
    // in rotation alone.
    CTransform unrotated = object;
    object.SetRotation(0.0f, 30.0f, 0.0f);

    // The object turned by 30 degrees has to come out as its unrotated twin seen through the
    // lock_y view matrix. The comparison has a tolerance because the two results may be computed
    // along different ways.
    const glm::mat4 expected = Mgr().GetViewMatrix(CameraRelationship::lock_y) * unrotated.GetTransformWorld();
    const glm::mat4 locked = Mgr().GetTransformationMatrix(object, CameraRelationship::lock_y);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(locked[c][r], expected[c][r], 1e-3f) << c << " " << r;
    // The call must leave no trace on the object: its rotation is still 30 degrees, and its world
    // matrix still includes that turn. The second check would catch a world matrix left over from
    // the locked computation.
    EXPECT_EQ(object.GetRotation(), CoreMath::Vector3f(0.0f, 30.0f, 0.0f));
    EXPECT_NE(object.GetTransformWorld(), unrotated.GetTransformWorld());
}

TEST_F(CameraMgrTest, AZoomOfZeroStillGivesFiniteMatrices)
{
    // A zoom of zero invites a division by zero, and an infinity or NaN in one matrix would spread
    // through the products made from it.
    CameraTransform().SetScale(0.0f, 0.0f, 0.0f);
    const auto finite = [](const glm::mat4& m) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (!std::isfinite(m[c][r]))
                    return false;
        return true;
    };
    for (const int type : {1, 2}) {
        // The mode is set before the recompute, so each pass looks at the matrices that this mode
        // type yields.
        Camera().GetState()._mode.type = type;
        Mgr().RecomputeMatrices();
        for (const CameraRelationship relationship :
             {CameraRelationship::camera_default, CameraRelationship::on_camera, CameraRelationship::view_2d,
              CameraRelationship::view_3d, CameraRelationship::sky_box}) {
            SCOPED_TRACE(testing::Message() << "mode " << type << " relationship " << static_cast<int>(relationship));
            EXPECT_TRUE(finite(Mgr().GetViewProjectionMatrix(relationship)));
            EXPECT_TRUE(finite(Mgr().GetProjectionMatrix(relationship)));
            EXPECT_TRUE(finite(Mgr().GetViewMatrix(relationship)));
        }
    }
}

TEST_F(CameraMgrTest, WithoutACameraTheMatricesStay)
{
    const glm::mat4 before = Mgr().GetViewProjectionMatrix(CameraRelationship::camera_default);
    // Keeps the camera alive while the entity slot is empty, so that the end of the test can put
    // the same one back.
    const std::shared_ptr<NCamera> camera = CoreHelper::Entities().pCamera;
    CoreHelper::Entities().pCamera.reset();
    // Set by hand so that its clearing can be seen below: a recompute that finds no camera still
    // uses up the request and does not leave it pending.
    Mgr()._recompute_pending = true;
    {
        ReportCapture capture;
        Mgr().RecomputeMatrices();
        EXPECT_EQ(capture.Checks(), 1);
        EXPECT_EQ(capture.Count("FAILED CHECK: camera"), 1) << capture.Text();
    }
    EXPECT_FALSE(Mgr()._recompute_pending);
    EXPECT_EQ(Mgr().GetViewProjectionMatrix(CameraRelationship::camera_default), before);
    // A locked object without a camera is drawn as an ordinary one.
    CTransform object;
    object.SetRotation(0.0f, 30.0f, 0.0f);
    // With no camera to face, lock_xy keeps the object's own 30 degrees, so the result is the
    // plain product of view and world matrix.
    EXPECT_EQ(Mgr().GetTransformationMatrix(object, CameraRelationship::lock_xy),
              Mgr().GetViewMatrix(CameraRelationship::lock_xy) * object.GetTransformWorld());
    CoreHelper::Entities().pCamera = camera;
}

// Drives the editor's free camera by writing input state directly, then calling Update with a time
// step and comparing the editor transform before and after.
class FreeCameraTest : public CameraMgrTest {
protected:
    static CInputMgr& Input() { return CInputMgr::GetInstance(); }
    // Sets the state without a key event. The key then counts as held over the following updates,
    // until it is released here or by ResetAllKeyStates.
    static void Hold(const wchar_t* key, bool held = true)
    {
        Input().GetZavKeyStateInfo(key).state = held ? KeyState::pressed : KeyState::none;
    }
    // Packs place and zoom into one vector, so that one comparison covers both: the third
    // component is the x scale in percent, not a z coordinate.
    static CoreMath::Vector3f EditorPlace()
    {
        CTransform& t = Mgr().GetEditorTransform();
        const CoreMath::Vector3f p = t.getZavPositionTLXYZ();
        return {p.x(), p.y(), t.GetScale().x()};
    }
    // Stores the deltas in the user variables that the drag reads. They do not move the camera by
    // themselves: _mouse_moved_update has to advance as well, or the drag takes them for a move
    // already handled.
    static void SetMouseDelta(float dx, float dy)
    {
        auto& vars = CoreHelper::SysVars().user_vars.getCurValMod().el;
        vars.insert_or_assign(L"vn_mouse_delta_x", VNVar(dx, VNVarRange::SYSTEM_NON_MODIFIABLE));
        vars.insert_or_assign(L"vn_mouse_delta_y", VNVar(dy, VNVarRange::SYSTEM_NON_MODIFIABLE));
    }
};

TEST_F(FreeCameraTest, NothingMovesTheEditorCameraWhileTheModeIsNotOne)
{
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    const Case inputs[] = {
        {"key d", [] { Hold(L"d"); }},
        {"key w", [] { Hold(L"w"); }},
        {"shift drag",
         [] {
             Hold(L"wheel.click");
             Hold(L"shift.l");
             SetMouseDelta(20.0f, 10.0f);
             ++CInputMgr::GetInstance()._mouse_moved_update;
         }},
        {"wheel", [] { CInputMgr::GetInstance().CurFrameData().wheel_delta = 1; }},
    };
    for (const int mode : {0, 2}) {
        Mgr().SetFreeCameraMode(mode);
        for (const Case& input : inputs) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << input.name);
            // Releases the keys of the previous case, which would otherwise still be held and blur
            // which input moved the camera.
            Input().ResetAllKeyStates();
            input.set();
            const CoreMath::Vector3f before = EditorPlace();
            Mgr().Update(10.0);
            EXPECT_EQ(EditorPlace(), before);
        }
    }
}

TEST_F(FreeCameraTest, KeysDragAndWheelMoveTheEditorCameraInModeOne)
{
    Mgr().SetFreeCameraMode(1);
    const CoreMath::Vector3f start = EditorPlace();
    Hold(L"d");
    // 100 steps of 10 make 1000 units of time, so a distance of 1500 means 1.5 per unit. The
    // tolerance leaves room for rounding errors summed over the steps.
    for (int step = 0; step < 100; ++step)
        Mgr().Update(10.0);
    EXPECT_NEAR(EditorPlace().x() - start.x(), 1500.0f, 0.05f);
    EXPECT_NEAR(EditorPlace().y(), start.y(), 1e-4f);
    // Released before the drag, since a held key would add its own movement to the distance
    // measured there.
    Hold(L"d", false);

    // A shift drag follows the mouse, once per pointer move.
    Hold(L"wheel.click");
    Hold(L"shift.r");
    SetMouseDelta(20.0f, -10.0f);
    ++Input()._mouse_moved_update;
    const CoreMath::Vector3f before_drag = EditorPlace();
    // Both updates see the same deltas, but the move counter rose once, so only the first one
    // drags. The camera goes against the pointer: deltas of 20 and -10 change x by -20 and y by
    // +10, not by twice that.
    Mgr().Update(10.0);
    Mgr().Update(10.0);
    EXPECT_NEAR(EditorPlace().x(), before_drag.x() - 20.0f, 1e-3f);
    EXPECT_NEAR(EditorPlace().y(), before_drag.y() + 10.0f, 1e-3f);
    // Ends the drag, so that the zoom below is measured with no key held.
    Input().ResetAllKeyStates();

    // Wheel up zooms in.
    Input().CurFrameData().wheel_delta = 1;
    // One wheel step over a time of 100 takes the zoom from 100 to 250 percent, and the opposite
    // step over the same time brings it back to 100.
    Mgr().Update(100.0);
    EXPECT_NEAR(EditorPlace().z(), 100.0f * 2.5f, 1e-3f);
    Input().CurFrameData().wheel_delta = -1;
    Mgr().Update(100.0);
    EXPECT_NEAR(EditorPlace().z(), 100.0f, 1e-3f);
}

}  // namespace
}  // namespace zav
