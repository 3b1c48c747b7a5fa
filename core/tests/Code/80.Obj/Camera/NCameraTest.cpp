// The camera object: its reset view, always running, never destroyed, its late update and save form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/80.Obj/Camera/CameraScene.h"
#include "Support/ReportCapture.h"

namespace zav {
namespace {

using Testing::CameraScene;
using Testing::ReportCapture;

// Shared by the tests of a new and of a reset camera, so that both mean the same by a clean
// record.
void ExpectNoFollowNoRanges(const sCamera& record)
{
    EXPECT_TRUE(record._follow_settings.target_name.empty());
    EXPECT_TRUE(record._follow_settings3d.target_name.empty());
    EXPECT_EQ(record._follow_settings.follow_xyr, CoreMath::Vector3b());
    EXPECT_FALSE(record._range_x);
    EXPECT_FALSE(record._range_y);
    EXPECT_FALSE(record._range_r);
}

TEST(NCamera, ANewCameraFramesTheRenderSizeAndIsAlwaysRunning)
{
    CameraScene scene;
    scene.lines.SetLine(10);
    scene.entities().pCamera = NCamera::Create();
    const sCamera& record = scene.record();
    CTransform& t = scene.cameraTransform();

    EXPECT_EQ(t.GetBounds(), CoreMath::Vector3f(1280, 720, 0));
    EXPECT_EQ(t.GetOrigin(), CoreMath::Vector3f(0.5f, 0.5f, 0));
    EXPECT_EQ(t.getZavPositionTLXYR(), CoreMath::Vector3f(0, 0, 3000));
    // Half of 1280 x 720 from a top-left of (0, 0).
    EXPECT_EQ(scene.Centre(), glm::vec3(640, 360, 3000));
    EXPECT_EQ(t.GetRotation(), CoreMath::Vector3f(0, 0, 0));
    EXPECT_EQ(t.GetScale(), CoreMath::Vector3f(100, 100, 100));
    EXPECT_EQ(record._mode.type, 1);
    EXPECT_EQ(record._mode._near, -1.0f);
    EXPECT_EQ(record._mode._far, -400000.0f);
    ExpectNoFollowNoRanges(record);
    EXPECT_TRUE(record.HasComponent<CNonDestroyable>());
    EXPECT_TRUE(record.HasComponent<CTweenCtrl>());
    EXPECT_EQ(scene.record().GetComponent<CPlayable>().GetPlayState(), PlayState::playing);

    // Back before the line that made it: still there and running.
    scene.lines.SetLine(5);
    // An ordinary object would become not_created here; the camera must stay, as the scene is seen
    // through it.
    scene.camera().UpdateObj(0);
    EXPECT_EQ(scene.camera().GetRunState(), NRunState::running);

    ReportCapture capture;
    EXPECT_FALSE(scene.camera().Destroy());
    EXPECT_EQ(capture.Count("attempting to destroy un-destroyable entity: 'vn_sys_camera'. skipping."), 1);
    EXPECT_EQ(scene.camera().GetRunState(), NRunState::running);
}

TEST(NCamera, ResetForANewRenderSizeDropsFollowAndRanges)
{
    CameraScene scene;
    scene.AddTarget(L"hero", 10, 10, 100);
    CameraFollowSettings follow;
    follow.target_name = L"hero";
    follow.follow_xyr = {true, true, false};
    ASSERT_TRUE(scene.camera().FollowTarget(follow));
    // Everything the reset must undo is changed first: the follow, two ranges, the mode and the
    // place.
    scene.record(NStateGetMethod::PUSH)._range_x = CoreMath::Vector2f(0, 10);
    scene.record(NStateGetMethod::PUSH)._range_r = CoreMath::Vector2f(0, 10);
    scene.record(NStateGetMethod::PUSH)._mode = {2, -5, -10};
    scene.cameraTransform().SetXYR(30, 40, 50);

    // Reset takes its size from the viewport, so the new size has to be set before the call.
    CoreHelper::CoreVars().viewport_size = {64, 36};
    ASSERT_TRUE(scene.camera().Reset());
    ExpectNoFollowNoRanges(scene.record());
    EXPECT_EQ(scene.record()._mode.type, 1);
    EXPECT_EQ(scene.cameraTransform().getZavPositionTLXYR(), CoreMath::Vector3f(0, 0, 3000));
    EXPECT_EQ(scene.cameraTransform().GetBounds(), CoreMath::Vector3f(64, 36, 0));

    ReportCapture capture;
    CoreHelper::CoreVars().viewport_size = {-1, 36};
    // A negative width is refused with one check, and the bounds of the last good reset stay. The
    // scene's destructor puts the viewport back.
    EXPECT_FALSE(scene.camera().Reset());
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(scene.cameraTransform().GetBounds(), CoreMath::Vector3f(64, 36, 0));
}

TEST(NCamera, LateUpdateStepsOverTheNominalRenderPeriodOncePerFrame)
{
    struct Case {
        int fps;
        float step_ms;
    };
    // The step is 1000 / fps. Rates below 1 count as 1, so 0 and -4 give 1000 instead of a
    // division by zero or a negative step.
    for (const Case& c : {Case{60, 1000.0f / 60.0f}, Case{59, 1000.0f / 59.0f}, Case{1, 1000.0f}, Case{0, 1000.0f},
                          Case{-4, 1000.0f}})
        EXPECT_FLOAT_EQ(NCamera::FollowStepMs(c.fps), c.step_ms) << c.fps;

    CameraScene scene;
    scene.AddTarget(L"hero", 5000, 5000, 3000);
    CameraFollowSettings follow;
    follow.target_name = L"hero";
    follow.follow_xyr = {true, true, true};
    follow.approx_time_to_target_ms = 300;
    ASSERT_TRUE(scene.camera().FollowTarget(follow));

    // A render rate under one frame a second steps a whole second, and stays finite.
    ReportCapture capture;
    // Called directly, so the once-per-frame guard is not involved. The one long step must bring
    // the camera closer to 5000 without passing it.
    scene.camera().UpdateFollow(NCamera::FollowStepMs(0));
    const glm::vec3 centre = scene.Centre();
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z));
    EXPECT_GT(centre.x, 640.0f);
    EXPECT_LE(centre.x, 5000.0f);
    EXPECT_EQ(capture.Checks(), 0);

    // A second late update in one render frame is refused and moves nothing.
    scene.Frame();
    const glm::vec3 after_frame = scene.Centre();
    EXPECT_NE(after_frame, centre);
    // Clears the flag by hand to stand for a frame already used, then calls Update_Last itself to
    // reach the guard inside it.
    scene.camera()._core_render_new_frame = false;
    scene.camera().Update_Last();
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_NE(capture.Text().find("_is_unique_core_render_frame"), std::string::npos);
    EXPECT_EQ(scene.Centre(), after_frame);
}

// Every field of the record, as the save form writes it.
void ExpectSameCameraRecord(const sCamera& a, const sCamera& b)
{
    // Compared field by field, so a field added to the record needs a line here too, or its loss
    // in a save would go unnoticed.
    EXPECT_EQ(a._mode.type, b._mode.type);
    EXPECT_EQ(a._mode._near, b._mode._near);
    EXPECT_EQ(a._mode._far, b._mode._far);
    EXPECT_EQ(a._follow_settings.target_name, b._follow_settings.target_name);
    EXPECT_EQ(a._follow_settings.follow_xyr, b._follow_settings.follow_xyr);
    EXPECT_EQ(a._follow_settings.offset_xyr, b._follow_settings.offset_xyr);
    EXPECT_EQ(a._follow_settings.approx_time_to_target_ms, b._follow_settings.approx_time_to_target_ms);
    EXPECT_EQ(a._follow_settings3d.target_name, b._follow_settings3d.target_name);
    EXPECT_EQ(a._follow_settings3d.distance, b._follow_settings3d.distance);
    EXPECT_EQ(a._follow_settings3d.extra_rotation, b._follow_settings3d.extra_rotation);
    EXPECT_EQ(a._follow_settings3d.offset, b._follow_settings3d.offset);
    EXPECT_EQ(a._follow_settings3d.approx_time_to_target_ms, b._follow_settings3d.approx_time_to_target_ms);
    EXPECT_EQ(a._range_x, b._range_x);
    EXPECT_EQ(a._range_y, b._range_y);
    EXPECT_EQ(a._range_r, b._range_r);
}

TEST(NCameraSave, EveryPropertySurvivesARoundTrip)
{
    CameraScene scene;
    sCamera& record = scene.record(NStateGetMethod::PUSH);
    record._mode = {2, -3.5f, -900.25f};
    // No object called hero exists in this scene, so the name must come through saving and loading
    // without being looked up.
    record._follow_settings = {L"hero", {true, false, true}, {4, -5, 6}, 250.5f};
    // The 3D settings are filled without a target name, as they have to survive even when no 3D
    // follow is running.
    record._follow_settings3d.distance = 12.5f;
    record._follow_settings3d.extra_rotation = {10, 20, 30};
    record._follow_settings3d.offset = {-7.5f, 8.5f};
    record._follow_settings3d.approx_time_to_target_ms = 75;
    record._range_x = CoreMath::Vector2f(-10, 20);
    // Min above max on purpose: the pair must come back in this order, not sorted. _range_y is
    // left unset to cover an empty range.
    record._range_r = CoreMath::Vector2f(100, 50);
    scene.cameraTransform().SetXYR(11, 22, 2500);

    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(scene.camera().SaveObjToData(obj));
    const std::shared_ptr<NCamera> loaded = NCamera::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    ExpectSameCameraRecord(loaded->GetState(), scene.record());
    EXPECT_EQ(loaded->GetState().GetComponent<CTransform>().getZavPositionTLXYR(),
              CoreMath::Vector3f(11, 22, 2500));
    EXPECT_EQ(loaded->GetRunState(), NRunState::running);

    // Only the ranges that are set are written, and only those come back.
    record._range_x.reset();
    // The reference taken at the start still edits the current record, as the line has not moved.
    record._range_r.reset();
    record._range_y = CoreMath::Vector2f(-1, 1);
    pugi::xml_document doc_y;
    pugi::xml_node obj_y = doc_y.append_child("obj");
    ASSERT_TRUE(scene.camera().SaveObjToData(obj_y));
    const pugi::xml_node properties = obj_y.child("properties");
    // An unset range leaves no node at all, which is how loading tells it from a range of zeros.
    EXPECT_FALSE(properties.child("_range_x"));
    EXPECT_TRUE(properties.child("_range_y"));
    const std::shared_ptr<NCamera> loaded_y = NCamera::CreateFromData(obj_y);
    ASSERT_TRUE(loaded_y);
    EXPECT_FALSE(loaded_y->GetState()._range_x);
    EXPECT_EQ(loaded_y->GetState()._range_y, CoreMath::Vector2f(-1, 1));
    EXPECT_FALSE(loaded_y->GetState()._range_r);
}

TEST(NCameraSave, AMissingModeKeepsTheTwoDimensionalViewAndItsPlanes)
{
    CameraScene scene;
    // Values unlike the defaults, so that a default found after loading cannot have come from the
    // save.
    scene.record(NStateGetMethod::PUSH)._mode = {2, -3, -4};
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(scene.camera().SaveObjToData(obj));
    pugi::xml_node properties = obj.child("properties");
    // Removing an attribute fails when it is not there, so the ASSERT also proves that the save
    // wrote these names.
    for (const char* name : {"_mode.type", "_mode._near", "_mode._far", "_follow_settings.approx_time_to_target_ms"})
        ASSERT_TRUE(properties.remove_attribute(name)) << name;

    const std::shared_ptr<NCamera> loaded = NCamera::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    // The planes belong to the defaults as well: -1 and -400000, not the -3 and -4 that were
    // saved.
    EXPECT_EQ(loaded->GetState()._mode.type, 1);
    EXPECT_EQ(loaded->GetState()._mode._near, -1.0f);
    EXPECT_EQ(loaded->GetState()._mode._far, -400000.0f);
    EXPECT_EQ(loaded->GetState()._follow_settings.approx_time_to_target_ms, 0.0f);

    ReportCapture capture;
    // An empty node gives no camera and a report that names the argument.
    EXPECT_FALSE(NCamera::CreateFromData(pugi::xml_node()));
    EXPECT_NE(capture.Text().find("obj_node"), std::string::npos);
}

}  // namespace
}  // namespace zav
