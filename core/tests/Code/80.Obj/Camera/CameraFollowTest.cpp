// The camera follow: the 2D and 3D follow steps, the smoothing, the ranges and how follows start and end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Code/80.Obj/Camera/CameraScene.h"
#include "Support/ReportCapture.h"

namespace zav {
namespace {

using Testing::CameraScene;
using Testing::ReportCapture;

CameraFollowSettings Follow2D(const std::wstring& name, CoreMath::Vector3b xyr, CoreMath::Vector3i offset = {},
                              float time_ms = 0.0f)
{
    // Filled by position, so the order must stay that of the fields of CameraFollowSettings. A
    // time of 0 asks for a jump.
    return {name, xyr, offset, time_ms};
}

CameraFollowSettings3D Follow3D(const std::wstring& name, float distance, float time_ms = 0.0f)
{
    // Only the fields named here are set; the turn and the offset keep their defaults.
    CameraFollowSettings3D settings;
    settings.target_name = name;
    settings.distance = distance;
    settings.approx_time_to_target_ms = time_ms;
    return settings;
}

// Compares each coordinate by itself. A tolerance of 0 asks for exact values.
void ExpectNearCentre(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-2f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(CameraFollow2D, JumpsWithoutATimeOrOutsideGameplayAndFollowsOnlyTheChosenCoordinates)
{
    struct Case {
        const char* what;
        bool gameplay;
        CoreMath::Vector3b xyr;
        float time_ms;
        // Where the centre is after each frame, with the target's centre at (1050, 525, 200) and then
        // at (-50, 100, 400), offsets (10, -20, 5), the camera starting at (640, 360, 3000).
        glm::vec3 first, second;
    };
    // The second row has a time of 300 but still jumps, as smoothing is for gameplay only. In the
    // last two rows a coordinate that is not followed keeps the camera's start value, such as 360
    // and 3000 for x only.
    const Case cases[] = {
        {"all, time 0", true, {true, true, true}, 0, {1060, 505, 205}, {-40, 80, 405}},
        {"outside gameplay", false, {true, true, true}, 300, {1060, 505, 205}, {-40, 80, 405}},
        {"x only", true, {true, false, false}, 0, {1060, 360, 3000}, {-40, 360, 3000}},
        {"y and r", true, {false, true, true}, 0, {640, 505, 205}, {640, 80, 405}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraScene scene(c.gameplay);
        // The top-left at (1000, 500) with a size of 100 x 50 puts the centre at (1050, 525). With
        // the offset that gives (1060, 505, 205).
        auto hero = scene.AddTarget(L"hero", 1000, 500, 200, 100, 50);
        ASSERT_TRUE(scene.camera().FollowTarget(Follow2D(L"hero", c.xyr, {10, -20, 5}, c.time_ms)));
        scene.Frame();
        ExpectNearCentre(scene.Centre(), c.first);
        // The top-left again, not the centre: -100 + 50 + 10 = -40 and 75 + 25 - 20 = 80.
        hero->Get<CTransform>(NStateGetMethod::PUSH).SetXYR(-100, 75, 400);
        scene.Frame();
        ExpectNearCentre(scene.Centre(), c.second);
        // The camera's turn and zoom are never the 2D follow's.
        EXPECT_EQ(scene.cameraTransform().GetRotation(), CoreMath::Vector3f(0, 0, 0));
        EXPECT_EQ(scene.cameraTransform().GetScale(), CoreMath::Vector3f(100, 100, 100));
    }
}

TEST(CameraFollow2D, SmoothingClosesInWithoutOvershootAndSettlesExactly)
{
    CameraScene scene;
    ASSERT_TRUE(CTimeMgr::GetInstance().SetRenderFPS(60));
    const float step_ms = NCamera::FollowStepMs(CTimeMgr::GetInstance().GetRenderFPS());
    // The target has no size, so its centre is at x 740, which is 100 away from the camera's 640.
    // Halfway is therefore 690.
    scene.AddTarget(L"hero", 740, 360, 3000);
    ASSERT_TRUE(scene.camera().FollowTarget(Follow2D(L"hero", {true, false, false}, {}, 300)));

    float elapsed = 0.0f;
    bool past_halfway_at_300 = false;
    while (elapsed < 1500.0f) {
        scene.Frame();
        // Counts the same step the follow uses, about 16.7 ms at 60 frames a second, so elapsed is
        // the follow's own time and not the clock's.
        elapsed += step_ms;
        const float x = scene.Centre().x;
        ASSERT_LE(x, 740.0f) << elapsed;
        // Checked just once, on the first frame that reaches 300 ms. The time is approximate, so
        // being past halfway is enough here.
        if (elapsed >= 300.0f && !past_halfway_at_300) {
            past_halfway_at_300 = true;
            EXPECT_GT(x, 690.0f) << elapsed;
        }
    }
    // An exact comparison, which relies on the last short stretch being covered in one step; a
    // smooth approach alone could stop just short.
    EXPECT_EQ(scene.Centre().x, 740.0f);

    // Closer than 0.1: there in one step, whatever the time.
    ResetSmoothDampVelocity();
    // The first point is the target and the second the current one. They lie about 0.07 apart, so
    // the result is the target itself despite a time of 5000. The reset before it clears the
    // velocity left by the loop above.
    const CoreMath::Vector3f near = SmoothDampVector({10.05f, 20.05f, 0}, {10, 20, 0}, 16, 5000);
    EXPECT_EQ(near, CoreMath::Vector3f(10.05f, 20.05f, 0));
}

TEST(CameraFollow2D, RangesHoldTheCentreWithOrWithoutAFollow)
{
    CameraScene scene;
    // No follow is set yet. The centre at 50 is moved to the lower end, 100, and must stay there
    // on every later frame.
    scene.record(NStateGetMethod::PUSH)._range_x = CoreMath::Vector2f(100, 200);
    scene.PlaceCentre(50, 360, 3000);
    for (int frame = 0; frame < 3; ++frame) {
        scene.Frame();
        ExpectNearCentre(scene.Centre(), {100, 360, 3000}, 0);
    }

    // Min above max: max for values above it, min for every other.
    scene.record(NStateGetMethod::PUSH)._range_y = CoreMath::Vector2f(200, 100);
    struct Case {
        float y, clamped;
    };
    for (const Case& c : {Case{300, 100}, Case{150, 100}, Case{100, 200}, Case{50, 200}, Case{NAN, 200}}) {
        // x is inside its range and the layer has none, so only y may change. With 200 as min and
        // 100 as max, 150 is above max and gives 100, while 100 is not above it and gives 200. NAN
        // compares false with everything and so gives min.
        CoreMath::Vector3f point{150, c.y, 7};
        scene.camera().ClampPointToRanges(point);
        EXPECT_EQ(point, CoreMath::Vector3f(150, c.clamped, 7)) << c.y;
    }

    // A follow's point is clamped too.
    scene.record(NStateGetMethod::PUSH)._range_y.reset();
    // The target is far outside: x stops at 200, y has lost its range and reaches 5000, and the
    // layer is not followed and stays at 3000.
    scene.AddTarget(L"hero", 5000, 5000, 0);
    ASSERT_TRUE(scene.camera().FollowTarget(Follow2D(L"hero", {true, true, false})));
    scene.Frame();
    ExpectNearCentre(scene.Centre(), {200, 5000, 3000}, 0);
}

TEST(CameraFollow3D, PlacesTheCameraAlongTheTargetsTurnedDirection)
{
    struct Case {
        const char* what;
        CoreMath::Vector3f rotation;
        glm::vec3 centre;
        float camera_rotation_y;
    };
    // Unturned, a distance of 10 adds 10 to the layer. Turned by 90, the same distance adds 1000
    // to x, so one layer counts as much as 100 in x. The camera's turn is the opposite one, -90,
    // given as 270.
    const Case cases[] = {
        {"unturned", {0, 0, 0}, {500, 300, 1010}, 0},
        {"turned 90 about y", {0, 90, 0}, {1500, 300, 1000}, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraScene scene;
        auto hero = scene.AddTarget(L"hero", 500, 300, 1000);
        hero->Get<CTransform>(NStateGetMethod::PUSH).SetRotation(c.rotation.x(), c.rotation.y(), c.rotation.z());
        ASSERT_TRUE(scene.camera().FollowTarget3D(Follow3D(L"hero", 10)));
        scene.Frame();
        ExpectNearCentre(scene.Centre(), c.centre, 0.05f);
        EXPECT_NEAR(scene.cameraTransform().GetRotation().y(), c.camera_rotation_y, 1e-3f);
    }
}

TEST(CameraFollow, SnapPutsTheCameraOnTheFollowPointAtOnce)
{
    // Editing, where line reverts keep each line's record.
    CameraScene scene(false);
    scene.AddTarget(L"hero", 900, 400, 50, 20, 10);
    ASSERT_TRUE(scene.camera().FollowTarget(Follow2D(L"hero", {true, true, true}, {1, 2, 3}, 5000)));
    // Moves the camera without a frame and regardless of the 5000 ms: the centre (910, 405, 50)
    // plus the offset (1, 2, 3).
    scene.camera().SnapToFollowTarget();
    ExpectNearCentre(scene.Centre(), {911, 407, 53}, 0);

    auto turned = scene.AddTarget(L"turned", 100, 100, 500);
    turned->Get<CTransform>(NStateGetMethod::PUSH).SetRotation(0, 90, 0);
    ASSERT_TRUE(scene.camera().FollowTarget3D(Follow3D(L"turned", 2, 5000)));
    scene.camera().SnapToFollowTarget();
    // The target is turned by 90 at distance 2, so the camera stands 2 * 100 = 200 further along
    // x.
    ExpectNearCentre(scene.Centre(), {300, 100, 500}, 0.05f);
    EXPECT_NEAR(scene.cameraTransform().GetRotation().y(), 270.0f, 1e-3f);

    // A follow set on a later line is gone when the script goes back before it.
    scene.lines.SetLine(0);
    scene.camera().ClearFollowTarget();
    scene.lines.SetLine(8);
    scene.record(NStateGetMethod::PUSH)._range_x = CoreMath::Vector2f(0, 1);
    ASSERT_TRUE(scene.camera().FollowTarget(Follow2D(L"hero", {true, false, false})));
    scene.lines.SetLine(4);
    scene.camera().UpdateObj(0);
    EXPECT_TRUE(scene.record()._follow_settings.target_name.empty());
    EXPECT_FALSE(scene.record()._range_x);
    EXPECT_EQ(scene.camera().GetRunState(), NRunState::running);
}

TEST(CameraFollow, StartingOneFollowEndsTheOtherAndBadRequestsChangeNothing)
{
    CameraScene scene;
    scene.AddTarget(L"hero", 0, 0, 0);
    ASSERT_TRUE(scene.camera().FollowTarget3D(Follow3D(L"hero", 7, 40)));
    // Ending a follow empties only its target name. The other settings stay in the record, so
    // distance is still 7 here and the 2D offset outlives the next switch.
    ASSERT_TRUE(scene.camera().FollowTarget(Follow2D(L"hero", {true, false, false}, {3, 0, 0}, 20)));
    EXPECT_EQ(scene.record()._follow_settings.target_name, L"hero");
    EXPECT_TRUE(scene.record()._follow_settings3d.target_name.empty());
    EXPECT_EQ(scene.record()._follow_settings3d.distance, 7.0f);
    ASSERT_TRUE(scene.camera().FollowTarget3D(Follow3D(L"hero", 9)));
    EXPECT_TRUE(scene.record()._follow_settings.target_name.empty());
    EXPECT_EQ(scene.record()._follow_settings.offset_xyr, CoreMath::Vector3i(3, 0, 0));
    EXPECT_EQ(scene.record()._follow_settings3d.target_name, L"hero");

    struct Case {
        std::wstring name;
        float time_ms;
        const char* message;
    };
    // NAN is not below zero, so a plain test for negative times would let it through.
    const Case cases[] = {
        {L"x", 0, "invalid follow target: x"},
        {L"hero", -5, "invalid approx_time_to_target_ms: -5"},
        {L"hero", NAN, "invalid approx_time_to_target_ms: nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ReportCapture capture;
        // Both kinds of follow must refuse with the same message, which makes the count 2, and
        // leave the running 3D follow at distance 9.
        EXPECT_FALSE(scene.camera().FollowTarget(Follow2D(c.name, {true, true, true}, {}, c.time_ms)));
        EXPECT_FALSE(scene.camera().FollowTarget3D(Follow3D(c.name, 1, c.time_ms)));
        EXPECT_EQ(capture.Count(c.message), 2);
        EXPECT_TRUE(scene.record()._follow_settings.target_name.empty());
        EXPECT_EQ(scene.record()._follow_settings3d.target_name, L"hero");
        EXPECT_EQ(scene.record()._follow_settings3d.distance, 9.0f);
    }
}

TEST(CameraFollow, ATargetThatGoesAwayEndsTheFollow)
{
    for (const bool in3d : {false, true}) {
        SCOPED_TRACE(in3d ? "3D" : "2D");
        CameraScene scene;
        auto hero = scene.AddTarget(L"hero", 100, 100, 0);
        ASSERT_TRUE(in3d ? scene.camera().FollowTarget3D(Follow3D(L"hero", 1))
                         : scene.camera().FollowTarget(Follow2D(L"hero", {true, true, false})));
        scene.Frame();
        // Destroying a followed object is an ordinary event: the next frame ends the follow
        // without an error.
        ReportCapture capture;
        ASSERT_TRUE(hero->Destroy());
        scene.Frame();
        EXPECT_TRUE(scene.record()._follow_settings.target_name.empty());
        EXPECT_TRUE(scene.record()._follow_settings3d.target_name.empty());
        EXPECT_EQ(capture.Count("invalid follow target"), 0);
    }

    // A name that no longer resolves after a load ends the follow with the error.
    CameraScene scene;
    // Written straight into the record, past the check in FollowTarget, so the missing name is
    // first noticed by the frame. That frame reports it once and empties the name.
    scene.record(NStateGetMethod::PUSH)._follow_settings = Follow2D(L"ghost", {true, true, false});
    ReportCapture capture;
    scene.Frame();
    EXPECT_EQ(capture.Count("invalid follow target: ghost"), 1);
    EXPECT_TRUE(scene.record()._follow_settings.target_name.empty());
}

}  // namespace
}  // namespace zav
