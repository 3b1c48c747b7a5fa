// Posing: bones' world transforms from their local values, and the corners of a region on a bone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonRenderer.h"
#include "Platform/Spine/SpineFixture.h"

namespace zav::Spine {
namespace {

class SpineSkeletonTest : public ::testing::Test {
protected:
    void SetUp() override { Bone::setYDown(true); }
    void TearDown() override { Bone::setYDown(false); }
};

TEST_F(SpineSkeletonTest, AChildAndItsRegionLieWhereTheRootsTransformPutsThem)
{
    // The child is 10 along the root; the region 40 × 8 centred 20 along the child. y-down: a
    // positive rotation turns anticlockwise on screen.
    const struct {
        const char* name;
        float rotation, scaleX, scaleY, shearX, shearY;
        float childX, childY;
        float corners[4][2];  // bottom-left, top-left, top-right, bottom-right of the region
    } rows[] = {
        {"upright", 0, 1, 1, 0, 0, 10, 0, {{10, 4}, {10, -4}, {50, -4}, {50, 4}}},
        {"rotated 90", 90, 1, 1, 0, 0, 0, -10, {{4, -10}, {-4, -10}, {-4, -50}, {4, -50}}},
        {"scaled 2 × 0.5", 0, 2, 0.5f, 0, 0, 20, 0, {{20, 2}, {20, -2}, {100, -2}, {100, 2}}},
        {"sheared y by -45", 0, 1, 1, 0, -45, 10, 0,
         {{10 - 2.8284271f, 2.8284271f}, {10 + 2.8284271f, -2.8284271f}, {50 + 2.8284271f, -2.8284271f},
          {50 - 2.8284271f, 2.8284271f}}},
        {"sheared x by 45", 0, 1, 1, 45, 0, 7.0710678f, -7.0710678f,
         {{7.0710678f, -3.0710678f}, {7.0710678f, -11.0710678f}, {35.355339f, -39.355339f},
          {35.355339f, -31.355339f}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Testing::Json json = Testing::BaseSkeleton();
        json["bones"][0].update({{"rotation", row.rotation}, {"scaleX", row.scaleX}, {"scaleY", row.scaleY},
                                 {"shearX", row.shearX}, {"shearY", row.shearY}});
        const Testing::Loaded loaded(json);
        ASSERT_TRUE(loaded.data) << loaded.error;
        Skeleton skeleton(loaded.data);
        skeleton.updateWorldTransform(Physics_Update);
        EXPECT_NEAR(skeleton.bones[1].worldX, row.childX, 1e-4);
        EXPECT_NEAR(skeleton.bones[1].worldY, row.childY, 1e-4);

        SkeletonRenderer renderer;
        const RenderCommand* command = renderer.render(skeleton);
        ASSERT_TRUE(command);
        ASSERT_EQ(command->positions.size(), 8u);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(command->positions[static_cast<std::size_t>(i) * 2], row.corners[i][0], 1e-4);
            EXPECT_NEAR(command->positions[static_cast<std::size_t>(i) * 2 + 1], row.corners[i][1], 1e-4);
        }
    }
}

TEST_F(SpineSkeletonTest, WithoutYDownTheSameRotationTurnsTheOtherWay)
{
    Bone::setYDown(false);
    Testing::Json json = Testing::BaseSkeleton();
    json["bones"][0]["rotation"] = 90;
    const Testing::Loaded loaded(json);
    ASSERT_TRUE(loaded.data) << loaded.error;
    Skeleton skeleton(loaded.data);
    skeleton.updateWorldTransform(Physics_Update);
    EXPECT_NEAR(skeleton.bones[1].worldX, 0.0f, 1e-4);
    EXPECT_NEAR(skeleton.bones[1].worldY, 10.0f, 1e-4);
}

TEST_F(SpineSkeletonTest, ATrimmedRegionKeepsItsPlaceInTheOriginalAndAWeightedMeshFollowsItsBones)
{
    // The original is 40 × 8 of which the atlas keeps 20 × 4, 10 in from the left and 2 up.
    const std::string atlas = "hero.png\nsize: 64,64\nbody\n  bounds: 0,0,20,4\n  offsets: 10,2,40,8\n";
    Testing::Json json = Testing::BaseSkeleton();
    json["skins"][0]["attachments"]["body"]["mesh"] = {
        {"type", "mesh"}, {"path", "body"}, {"uvs", {0, 0, 1, 0, 1, 1}},
        // One vertex on each bone, one halfway between them.
        {"vertices", {1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 2, 0, 0, 4, 0.5, 1, 0, 4, 0.5}},
        {"triangles", {0, 1, 2}}};
    json["slots"].push_back({{"name", "skin"}, {"bone", "root"}, {"attachment", "mesh"}});
    json["skins"][0]["attachments"]["skin"] = json["skins"][0]["attachments"]["body"];
    const Testing::Loaded loaded(json, atlas);
    ASSERT_TRUE(loaded.data) << loaded.error;
    Skeleton skeleton(loaded.data);
    skeleton.updateWorldTransform(Physics_Update);
    SkeletonRenderer renderer;
    const RenderCommand* command = renderer.render(skeleton);
    ASSERT_TRUE(command);
    ASSERT_EQ(command->numVertices(), 7u);
    // The quad: x from 10 + 20 + (-20 + 10) to that + 20, y from -(-4 + 2) to -(-4 + 2 + 4).
    EXPECT_NEAR(command->positions[0], 20.0f, 1e-4);
    EXPECT_NEAR(command->positions[1], 2.0f, 1e-4);
    EXPECT_NEAR(command->positions[4], 40.0f, 1e-4);
    EXPECT_NEAR(command->positions[5], -2.0f, 1e-4);
    // The mesh: (0, 0) on the root, (0, 1) on the child, (0, 4) half on each.
    const float mesh[3][2] = {{0, 0}, {10, -1}, {5, -4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(command->positions[8 + static_cast<std::size_t>(i) * 2], mesh[i][0], 1e-4);
        EXPECT_NEAR(command->positions[9 + static_cast<std::size_t>(i) * 2], mesh[i][1], 1e-4);
    }
    EXPECT_EQ(std::vector<uint16_t>(command->indices.begin() + 6, command->indices.end()),
              (std::vector<uint16_t>{4, 5, 6}));
}

// Bones upper (10 long) with lower 10 along it and side (10 long) 5 along it, target and follower
// on the root, a and b (10 long) for a path, and a slot rail showing a straight path of two points
// from (0, 0) to (30, 0).
Testing::Json PoseSkeleton()
{
    return Testing::Json::parse(R"({
      "bones": [{"name": "root"}, {"name": "upper", "parent": "root", "length": 10},
                {"name": "lower", "parent": "upper", "x": 10, "length": 10},
                {"name": "target", "parent": "root"}, {"name": "follower", "parent": "root"},
                {"name": "a", "parent": "root", "length": 10}, {"name": "b", "parent": "root", "length": 10},
                {"name": "turned", "parent": "root", "rotation": 90},
                {"name": "side", "parent": "upper", "x": 5, "length": 10}],
      "slots": [{"name": "rail", "bone": "root", "attachment": "rail"}],
      "skins": [{"name": "default", "attachments": {"rail": {"rail": {"type": "path", "vertexCount": 6,
                 "vertices": [-10, 0, 0, 0, 10, 0, 20, 0, 30, 0, 40, 0], "lengths": [30]}}}}]
    })");
}

TEST(SpineSkeletonPoseTest, ConstraintsPoseTheirBonesAsDerivedByHand)
{
    using Json = Testing::Json;
    const Json two = {{"name", "arm"}, {"bones", {"upper", "lower"}}, {"target", "target"}};
    const auto ik = [](Json constraint) { return Json{{"ik", Json::array({constraint})}}; };
    const auto with = [](Json constraint, const Json& extra) {
        constraint.update(extra);
        return constraint;
    };
    const Json follow = {{"name", "follow"}, {"bones", {"follower"}}, {"target", "target"}};
    const Json rail = {{"name", "rail"}, {"bones", {"a", "b"}}, {"target", "rail"}, {"position", 0.5}};
    const auto physics = [](const Json& channels) {
        Json constraint = {{"name", "spring"}, {"bone", "a"}};
        constraint.update(channels);
        return Json{{"physics", Json::array({constraint})}};
    };
    const struct {
        const char* name;
        Json changes;       // merged into the skeleton
        Json targetPose;    // the target bone's setup values
        const char* bone;   // the bone measured
        float tipX, tipY;   // where (length, 0) on that bone lies
        float rotation;     // its world rotation
        float shear = 0;    // how far its x axis has turned towards its y axis, beyond its rotation
        // After the first pose the root moves by this, then this many 1/60 s frames are stepped.
        float rootX = 0, rootY = 0;
        int frames = 0;
    } rows[] = {
        {"one bone reaches", ik({{"name", "arm"}, {"bones", {"upper"}}, {"target", "target"}}), {{"y", 10}}, "upper", 0,
         10, 90},
        {"one bone half mixed", ik({{"name", "arm"}, {"bones", {"upper"}}, {"target", "target"}, {"mix", 0.5}}),
         {{"y", 10}}, "upper", 7.0710678f, 7.0710678f, 45},
        {"one bone compressed", ik({{"name", "arm"}, {"bones", {"upper"}}, {"target", "target"}, {"compress", true}}),
         {{"x", 5}}, "upper", 5, 0, 0},
        {"one bone stretched", ik({{"name", "arm"}, {"bones", {"upper"}}, {"target", "target"}, {"stretch", true}}),
         {{"x", 20}}, "upper", 20, 0, 0},
        // |target| = 10√2: the law of cosines gives a right angle at the elbow.
        {"two bones bend positive: elbow at (10, 0)", ik(two), {{"x", 10}, {"y", 10}}, "upper", 10, 0, 0},
        {"two bones bend positive: tip on the target", ik(two), {{"x", 10}, {"y", 10}}, "lower", 10, 10, 90},
        {"two bones bend flipped: elbow at (0, 10)", ik(with(two, {{"bendPositive", false}})), {{"x", 10}, {"y", 10}},
         "upper", 0, 10, 90},
        {"two bones bend flipped: tip on the target", ik(with(two, {{"bendPositive", false}})),
         {{"x", 10}, {"y", 10}}, "lower", 10, 10, 0},
        {"two bones out of reach lie straight", ik(two), {{"x", 30}}, "lower", 20, 0, 0},
        {"two bones stretched reach", ik(with(two, {{"stretch", true}})), {{"x", 30}}, "lower", 30, 0, 0},
        // Softness 4 from a reach of 20: the target at 20 gives 16 + 4 - 4² / 16 = 19, so the elbow
        // opens to acos((19² - 200) / 200) = 36.39° and the lower bone turns half that from the line.
        {"two bones softened stop short", ik(with(two, {{"softness", 4}})), {{"x", 20}}, "lower", 19, 0, 18.194f},
        // A constraint before the IK turns side to the target's 30°, which side keeps as its own turn;
        // the IK then lifts upper straight to the target at (0, 20), and side, posed again after it,
        // goes with it: 5 up upper, at 90 + 30.
        {"a bone constrained before an IK on its parent moves with the parent",
         {{"ik", {with(two, {{"order", 1}})}},
          {"transform", Json::array({{{"name", "turn-side"}, {"bones", {"side"}}, {"target", "target"}, {"mixX", 0}}})}},
         {{"y", 20}, {"rotation", 30}}, "side", -5, 13.6603f, 120},
        {"transform in the world, half the turn", {{"transform", {with(follow, {{"mixRotate", 0.5}, {"mixY", 0}})}}},
         {{"x", 10}, {"y", 20}, {"rotation", 40}}, "follower", 10, 0, 20},
        {"transform in the world with an offset", {{"transform", {with(follow, {{"rotation", 10}, {"mixX", 0}})}}},
         {{"x", 10}, {"y", 20}, {"rotation", 40}}, "follower", 0, 0, 50},
        {"transform local and relative",
         {{"transform", {with(follow, {{"local", true}, {"relative", true}, {"mixY", 0}})}}},
         {{"x", 5}, {"y", 20}, {"rotation", 30}}, "follower", 5, 0, 30},
        // The straight rail is 30 long: a at half of it, b one bone length on, both along the rail.
        {"a path of two points places the first bone", {{"path", {rail}}}, Json::object(), "a", 25, 0, 0},
        {"a path of two points places the next", {{"path", {rail}}}, Json::object(), "b", 35, 0, 0},
        {"a path at a fixed distance", {{"path", {with(rail, {{"positionMode", "fixed"}, {"position", 5}})}}},
         Json::object(), "a", 15, 0, 0},
        {"a path on a turned bone",
         {{"path", {rail}}, {"slots", {{{"name", "rail"}, {"bone", "turned"}, {"attachment", "rail"}}}}},
         Json::object(), "a", 0, 25, 90},
        // Physics on a (10 long, strength 100, 60 steps a second; damping 1 keeps all the speed, as
        // the tool counts it: the speed is multiplied by damping^(60 · step) each step). The root
        // moves 2 across the bone: the tip stays behind, a turn of atan2(−2, 10) = −0.197396 rad,
        // then one step of the spring: v = 100 · 0.197396 / 60 = 0.328993, turn = −0.197396 + v / 60
        // = −0.191913 rad = −10.996°.
        {"physics rotate lags a move across the bone", physics({{"rotate", 1}}), Json::object(), "a", 9.8164f,
         0.0926f, -10.996f, 0, 0, 2, 1},
        {"physics shearX turns the x axis alone", physics({{"shearX", 1}}), Json::object(), "a", 9.8164f, 0.0926f,
         -10.996f, -10.996f, 0, 2, 1},
        // Half mixed, the spring pulls back the half kept: turn −0.191913 / 2 rad.
        {"physics rotate half mixed", physics({{"rotate", 1}, {"mix", 0.5}}), Json::object(), "a", 9.9540f, 1.0419f,
         -5.498f, 0, 0, 2, 1},
        // Moved 2 along the bone the tip stays behind as a stretch of −0.2, stepped as the turn.
        {"physics scaleX lags a move along the bone", physics({{"scaleX", 1}}), Json::object(), "a", 10.0556f, 0, 0,
         0, 2, 0, 1},
        // Damping 0.9 takes a tenth of the speed each step, so the spring comes to rest.
        {"physics rotate settles back on its pose", physics({{"rotate", 1}, {"damping", 0.9}}), Json::object(), "a", 10,
         2, 0, 0, 0, 2, 20 * 60},
        // Gravity pulls the tip, unscaled but for the bone's length over the reference scale (100):
        // its turn is gravity · cos θ · (length / 100) = cos θ against the spring's 100 θ, so
        // θ = −cos θ / 100 = −0.0099995 rad.
        {"physics rotate hangs under gravity", physics({{"rotate", 1}, {"gravity", 10}, {"damping", 0.9}}),
         Json::object(), "a", 9.9995f, -0.1000f, -0.5729f, 0, 0, 0, 20 * 60},
        // Wind along the bone stretches it by wind / strength, unscaled.
        {"physics scaleX stretched by wind", physics({{"scaleX", 1}, {"wind", 0.5}, {"damping", 0.9}}), Json::object(),
         "a", 10.05f, 0, 0, 0, 0, 0, 20 * 60},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Json json = PoseSkeleton();
        json.update(row.changes);
        json["bones"][3].update(row.targetPose);
        const Testing::Loaded loaded(json);
        ASSERT_TRUE(loaded.data) << loaded.error;
        Skeleton skeleton(loaded.data);
        skeleton.updateWorldTransform(Physics_Update);
        skeleton.bones[0].x += row.rootX;
        skeleton.bones[0].y += row.rootY;
        for (int frame = 0; frame < row.frames; ++frame) {
            skeleton.update(1.0f / 60);
            skeleton.updateWorldTransform(Physics_Update);
        }
        const auto bone = std::find_if(skeleton.bones.begin(), skeleton.bones.end(),
                                       [&](const Bone& b) { return b.data->name == row.bone; });
        float x = 0, y = 0;
        bone->localToWorld(bone->data->length, 0, x, y);
        EXPECT_NEAR(x, row.tipX, 0.01);
        EXPECT_NEAR(y, row.tipY, 0.01);
        EXPECT_NEAR(bone->worldRotationX(), row.rotation, 0.01);
        const float between = std::atan2(bone->d, bone->b) - std::atan2(bone->c, bone->a);
        EXPECT_NEAR(std::remainder(between * 180 / std::numbers::pi_v<float>, 360.0f), 90 - row.shear, 0.01);
    }
}

TEST(SpineSkeletonPoseTest, ASkinsBonesAndConstraintsActOnlyWhileItIsShownAndItsAttachmentsComeFirst)
{
    // tail and the constraint moving follower onto it belong to the skin armour, which also has its
    // own body; the tail's quad is only in the default skin.
    Testing::Json json = Testing::Json::parse(R"({
      "bones": [{"name": "root"}, {"name": "tail", "parent": "root", "x": 30, "skin": true},
                {"name": "follower", "parent": "root"}],
      "slots": [{"name": "body", "bone": "root", "attachment": "body"},
                {"name": "tail", "bone": "tail", "attachment": "quad"}],
      "transform": [{"name": "follow", "skin": true, "bones": ["follower"], "target": "tail"}],
      "skins": [{"name": "default", "attachments": {"body": {"body": {"width": 40, "height": 8}},
                                                     "tail": {"quad": {"path": "body", "width": 4, "height": 4}}}},
                {"name": "armour", "bones": ["tail"], "transform": ["follow"],
                 "attachments": {"body": {"body": {"path": "head", "width": 16, "height": 24}}}}]
    })");
    const Testing::Loaded loaded(json);
    ASSERT_TRUE(loaded.data) << loaded.error;
    const struct {
        const char* skin;
        bool tailActive;
        float followerX;
        const char* bodyRegion;
        std::size_t vertices;  // drawn: the body's quad, and the tail's where its bone is active
    } rows[] = {
        {nullptr, false, 0, "body", 4},
        {"armour", true, 30, "head", 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.skin ? row.skin : "default");
        Skeleton skeleton(loaded.data);
        if (row.skin) {
            ASSERT_TRUE(skeleton.setSkin(row.skin));
        }
        skeleton.setToSetupPose();
        skeleton.updateWorldTransform(Physics_Update);
        EXPECT_EQ(skeleton.isBoneActive(1), row.tailActive);
        EXPECT_NEAR(skeleton.bones[2].worldX, row.followerX, 1e-4);
        ASSERT_TRUE(skeleton.slots[0].attachment);
        EXPECT_EQ(skeleton.slots[0].attachment->region->name, row.bodyRegion);
        // The skin lacks the tail's quad: the default skin's is shown.
        ASSERT_TRUE(skeleton.slots[1].attachment);
        EXPECT_EQ(skeleton.slots[1].attachment->width, 4);
        SkeletonRenderer renderer;
        const RenderCommand* command = renderer.render(skeleton);
        ASSERT_TRUE(command);
        EXPECT_EQ(command->numVertices(), row.vertices);
        EXPECT_FALSE(command->next);
    }
    Skeleton skeleton(loaded.data);
    EXPECT_FALSE(skeleton.setSkin("cape"));
}

TEST(SpineSkeletonPoseTest, APhysicsBoneLagsWhenItsParentJumpsAndSettlesOnItsPose)
{
    Testing::Json json = PoseSkeleton();
    // Strength 100; damping 0.9 keeps nine tenths of the speed each step.
    json["physics"] = {{{"name", "spring"}, {"bone", "follower"}, {"x", 1}, {"damping", 0.9}}};
    const Testing::Loaded loaded(json);
    ASSERT_TRUE(loaded.data) << loaded.error;
    Skeleton skeleton(loaded.data);
    Bone& root = skeleton.bones[0];
    const Bone& follower = skeleton.bones[4];
    skeleton.updateWorldTransform(Physics_Update);
    EXPECT_NEAR(follower.worldX, 0, 0.01);

    // The root jumps 10: the whole jump is inertia, then one 1/60 s step of the spring, damped
    // after it moves: v = 100 · 10 / 60 = 16.667, offset = −10 + v / 60 = −9.722.
    root.x = 10;
    skeleton.update(1.0f / 60);
    skeleton.updateWorldTransform(Physics_Update);
    EXPECT_NEAR(follower.worldX, 0.278, 0.01);
    // The pose mode shows the same place without stepping.
    skeleton.update(1.0f / 60);
    skeleton.updateWorldTransform(Physics_Pose);
    EXPECT_NEAR(follower.worldX, 0.278, 0.01);

    for (int frame = 0; frame < 20 * 60; ++frame) {
        skeleton.update(1.0f / 60);
        skeleton.updateWorldTransform(Physics_Update);
    }
    EXPECT_NEAR(follower.worldX, 10, 0.01);
    EXPECT_NEAR(follower.worldY, 0, 0.01);  // y is not simulated
}

TEST(SpineSkeletonPoseTest, EachInheritModeTakesItsShareOfTheParent)
{
    // The lower bone sits 10 along upper; its tip is 10 further along its own axis.
    const struct {
        const char* inherit;
        float parentRotation, parentScaleX, parentScaleY, rotation;
        float tipX, tipY, worldRotation;
    } rows[] = {
        // Upper turned 90 and scaled 2 along its length: lower's origin is at (0, 20).
        {"normal", 90, 2, 1, 0, 0, 40, 90},
        {"onlyTranslation", 90, 2, 1, 0, 10, 20, 0},
        // The parent's stretch stays along its own axis (the world's y here); only its turn goes.
        {"noRotationOrReflection", 90, 2, 1, 0, 10, 20, 0},
        {"noScale", 90, 2, 1, 0, 0, 30, 90},
        {"noScaleOrReflection", 90, 2, 1, 0, 0, 30, 90},
        // Upper turned 90 and mirrored (scaleY -1); lower turned 30 of its own: origin (0, 10).
        {"normal", 90, 1, -1, 30, 5, 18.660254f, 60},
        {"noScale", 90, 1, -1, 30, 5, 18.660254f, 60},
        // The own turn goes through the mirrored parent, which takes 30° to 60°; only the y axis
        // is kept unmirrored.
        {"noScaleOrReflection", 90, 1, -1, 30, 5, 18.660254f, 60},
        {"noRotationOrReflection", 90, 1, -1, 30, 8.660254f, 15, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.inherit << " under scale " << row.parentScaleX << ", "
                                        << row.parentScaleY);
        Testing::Json json = PoseSkeleton();
        json["bones"][1].update({{"rotation", row.parentRotation}, {"scaleX", row.parentScaleX},
                                 {"scaleY", row.parentScaleY}});
        json["bones"][2].update({{"rotation", row.rotation}, {"inherit", row.inherit}});
        const Testing::Loaded loaded(json);
        ASSERT_TRUE(loaded.data) << loaded.error;
        Skeleton skeleton(loaded.data);
        skeleton.updateWorldTransform(Physics_Update);
        const Bone& lower = skeleton.bones[2];
        float x = 0, y = 0;
        lower.localToWorld(10, 0, x, y);
        EXPECT_NEAR(x, row.tipX, 0.01);
        EXPECT_NEAR(y, row.tipY, 0.01);
        EXPECT_NEAR(lower.worldRotationX(), row.worldRotation, 0.01);
    }
}

}  // namespace
}  // namespace zav::Spine
