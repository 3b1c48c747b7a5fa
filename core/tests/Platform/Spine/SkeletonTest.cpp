// Posing: bones' world transforms from their local values, and the corners of a region on a bone.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zav::Spine
