// Playback: keys and curves, looping and holding, queued entries and their cross-fades.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Spine/AnimationState.h"
#include "Platform/Spine/AnimationStateData.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SpineFixture.h"

namespace zav::Spine {
namespace {

using Testing::Json;

struct Player {
    explicit Player(const Json& json) : loaded(json)
    {
        EXPECT_TRUE(loaded.data) << loaded.error;
        auto mixes = std::make_shared<AnimationStateData>(loaded.data);
        mixes->setDefaultMix(0.2f);
        state = std::make_unique<AnimationState>(mixes);
        skeleton = std::make_unique<Skeleton>(loaded.data);
    }
    void Step(float seconds)
    {
        state->update(seconds);
        state->apply(*skeleton);
    }
    const std::string& Current() const { return state->getCurrent(0)->getAnimation().name; }

    Testing::Loaded loaded;
    std::unique_ptr<AnimationState> state;
    std::unique_ptr<Skeleton> skeleton;
};

TEST(SpineAnimationStateTest, KeysInterpolateByTheirCurveAndTheEndLoopsOrHolds)
{
    Json json = Testing::BaseSkeleton();
    json["animations"]["swing"]["bones"]["root"]["rotate"] = {{{"time", 0}, {"value", 0}},
                                                               {{"time", 1}, {"value", 90}}};
    json["animations"]["step"]["bones"]["root"]["rotate"] = {{{"value", 0}, {"curve", "stepped"}},
                                                              {{"time", 1}, {"value", 90}}};
    // Inner points on the straight line at a third and two thirds: the curve is the line.
    json["animations"]["curve"]["bones"]["root"]["rotate"] = {
        {{"value", 0}, {"curve", {1.0 / 3, 30, 2.0 / 3, 60}}}, {{"time", 1}, {"value", 90}}};
    // Two values, one eased in: at half time the eased one is well behind.
    json["animations"]["ease"]["bones"]["root"]["translate"] = {
        {{"x", 0}, {"y", 0}, {"curve", {1.0 / 3, 10, 2.0 / 3, 20, 0.5, 0, 0.9, 0}}}, {{"time", 1}, {"x", 30}, {"y", 30}}};
    const struct {
        const char* animation;
        bool loop;
        float at;
        float rotation;
    } rows[] = {
        {"swing", false, 0.5f, 45},   {"swing", false, 1.25f, 90}, {"swing", true, 1.25f, 22.5f},
        {"step", false, 0.5f, 0},     {"step", false, 0.999f, 0}, {"step", false, 1.0f, 90},
        {"curve", false, 0.5f, 45},   {"curve", false, 0.25f, 22.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.animation << " loop " << row.loop << " at " << row.at);
        Player player(json);
        ASSERT_TRUE(player.state->setAnimation(0, row.animation, row.loop));
        player.Step(row.at);
        EXPECT_NEAR(player.skeleton->bones[0].rotation, row.rotation, 1e-3);
    }
    Player player(json);
    player.state->setAnimation(0, "ease", false);
    player.Step(0.5f);
    EXPECT_NEAR(player.skeleton->bones[0].x, 15.0f, 1e-3);
    EXPECT_LT(player.skeleton->bones[0].y, 10.0f);
}

TEST(SpineAnimationStateTest, AQueuedEntryStartsAfterItsDelayAndCrossFadesOverItsMix)
{
    Json json = Testing::BaseSkeleton();
    // The child turns the long way in number but the short way round.
    json["animations"]["idle"]["bones"]["child"]["rotate"] = {{{"value", 170}}};
    json["animations"]["walk"]["bones"]["child"]["rotate"] = {{{"value", -170}}};
    Player player(json);
    ASSERT_TRUE(player.state->setAnimation(0, "idle", true));
    player.Step(0.5f);
    TrackEntry* walk = player.state->addAnimation(0, "walk", true, 0.01f);
    ASSERT_TRUE(walk);
    EXPECT_FLOAT_EQ(walk->getMixDuration(), 0.2f);
    walk->setMixDuration(0.1f);
    EXPECT_EQ(player.Current(), "idle");
    player.Step(1.0f / 60);
    EXPECT_EQ(player.Current(), "walk");
    player.Step(0.05f);
    const Bone& root = player.skeleton->bones[0];
    EXPECT_NEAR(root.rotation, 30.0f, 1e-3);
    EXPECT_NEAR(root.x, 10.0f, 1e-3);
    EXPECT_NEAR(root.y, -4.0f, 1e-3);
    EXPECT_NEAR(root.scaleX, 2.0f, 1e-3);
    EXPECT_NEAR(std::cos(player.skeleton->bones[1].rotation * 3.14159265f / 180), -1.0f, 1e-4);
    const Color mixed = player.skeleton->slots[0].color;
    EXPECT_NEAR(mixed.g, 0.5f, 1e-3);
    EXPECT_NEAR(mixed.a, (1.0f + 128.0f / 255) / 2, 1e-3);
    // Once the mix is over only walk remains.
    player.Step(0.06f);
    EXPECT_NEAR(root.rotation, 50.0f, 1e-3);
}

TEST(SpineAnimationStateTest, AMixOfZeroSwitchesAtOnceAndQueuedNamesPlayInOrder)
{
    Player player(Testing::BaseSkeleton());
    player.state->setAnimation(0, "idle", false);
    player.state->addAnimation(0, "walk", false, 0.01f)->setMixDuration(0.0f);
    player.Step(0.02f);
    EXPECT_EQ(player.Current(), "walk");
    EXPECT_NEAR(player.skeleton->bones[0].rotation, 50.0f, 1e-3);

    player.state->setAnimation(0, "idle", false);
    player.state->addAnimation(0, "walk", false, 0.01f);
    player.state->addAnimation(0, "idle", false, 0.01f);
    EXPECT_EQ(player.Current(), "idle");
    player.Step(0.02f);
    EXPECT_EQ(player.Current(), "walk");
    player.Step(0.02f);
    EXPECT_EQ(player.Current(), "idle");
    // setAnimation drops what was queued.
    player.state->addAnimation(0, "walk", false, 0.01f);
    player.state->setAnimation(0, "idle", true);
    player.Step(1.0f);
    EXPECT_EQ(player.Current(), "idle");
    EXPECT_FALSE(player.state->setAnimation(0, "run", false));
    EXPECT_FALSE(player.state->setAnimation(1, "idle", false));
}

}  // namespace
}  // namespace zav::Spine
