// Playback: keys and curves, looping and holding, queued entries and their cross-fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Spine/AnimationState.h"
#include "Platform/Spine/AnimationStateData.h"
#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"
#include "Platform/Spine/SkeletonJson.h"
#include "Platform/Spine/SpineFixture.h"

namespace zav::Spine {
namespace {

using Testing::Json;

struct Player {
    // A load failure is recorded with EXPECT, since the fatal ASSERT macros cannot be used in a
    // constructor.
    explicit Player(const Json& json, const std::string& atlas = Testing::kAtlas) : loaded(json, atlas)
    {
        EXPECT_TRUE(loaded.data) << loaded.error;
        auto mixes = std::make_shared<AnimationStateData>(loaded.data);
        // Entries take this 0.2 s cross-fade unless a test sets their own mix duration, so any
        // switch without an explicit duration is a gradual one.
        mixes->setDefaultMix(0.2f);
        state = std::make_unique<AnimationState>(mixes);
        skeleton = std::make_unique<Skeleton>(loaded.data);
    }
    // Time moves first and the pose is written after it, so what a test reads following a step
    // belongs to the new time. The events of that step are read from the state after the same
    // apply.
    void Step(float seconds)
    {
        state->update(seconds);
        state->apply(*skeleton);
    }
    // Follows the entry on track 0 without a check, so a test must have set an animation there
    // first.
    const std::string& Current() const { return state->getCurrent(0)->getAnimation().name; }

    // Declared first because the constructor builds the state and the skeleton from its data;
    // being destroyed in reverse order, they also go before it.
    Testing::Loaded loaded;
    std::unique_ptr<AnimationState> state;
    std::unique_ptr<Skeleton> skeleton;
};

TEST(SpineAnimationStateTest, KeysInterpolateByTheirCurveAndTheEndLoopsOrHolds)
{
    Json json = Testing::BaseSkeleton();
    // A straight line of 90° a second. At 1.25 s the looping entry is 0.25 s into its second pass
    // and shows 22.5°, while the one that does not loop holds 90°.
    json["animations"]["swing"]["bones"]["root"]["rotate"] = {{{"time", 0}, {"value", 0}},
                                                               {{"time", 1}, {"value", 90}}};
    // A stepped key keeps its value right up to the next key: still 0 at 0.999 s, then 90 at
    // exactly 1 s.
    json["animations"]["step"]["bones"]["root"]["rotate"] = {{{"value", 0}, {"curve", "stepped"}},
                                                              {{"time", 1}, {"value", 90}}};
    // Inner points on the straight line at a third and two thirds: the curve is the line.
    json["animations"]["curve"]["bones"]["root"]["rotate"] = {
        {{"value", 0}, {"curve", {1.0 / 3, 30, 2.0 / 3, 60}}}, {{"time", 1}, {"value", 90}}};
    // Two values, one eased in: at half time the eased one is well behind.
    json["animations"]["ease"]["bones"]["root"]["translate"] = {
        {{"x", 0}, {"y", 0}, {"curve", {1.0 / 3, 10, 2.0 / 3, 20, 0.5, 0, 0.9, 0}}}, {{"time", 1}, {"x", 30}, {"y", 30}}};
    // Each row gives the root's rotation in degrees after a single step from the start to the time
    // in `at`.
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
        // A new player for every row, so neither track time nor pose carries over from the row
        // before.
        Player player(json);
        ASSERT_TRUE(player.state->setAnimation(0, row.animation, row.loop));
        player.Step(row.at);
        EXPECT_NEAR(player.skeleton->bones[0].rotation, row.rotation, 1e-3);
    }
    Player player(json);
    player.state->setAnimation(0, "ease", false);
    player.Step(0.5f);
    // The first four curve numbers belong to x and lie on its straight line, so half of 30 is
    // reached at half time.
    EXPECT_NEAR(player.skeleton->bones[0].x, 15.0f, 1e-3);
    // The last four belong to y: both inner points stay at 0, at times 0.5 and 0.9. At half time y
    // is therefore only about 1.5, and the bound of 10 tells it clearly from the 15 of a straight
    // line.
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
    // The delay of 0.01 s is shorter than the 1/60 s step that follows, so that step makes walk
    // current.
    TrackEntry* walk = player.state->addAnimation(0, "walk", true, 0.01f);
    ASSERT_TRUE(walk);
    // The new entry starts out with the default from the shared mix data; the next line replaces
    // it for this entry alone.
    EXPECT_FLOAT_EQ(walk->getMixDuration(), 0.2f);
    walk->setMixDuration(0.1f);
    EXPECT_EQ(player.Current(), "idle");
    player.Step(1.0f / 60);
    EXPECT_EQ(player.Current(), "walk");
    // Half of the 0.1 s mix. The step that made walk current left the mix at its start, so its
    // 1/60 s does not count here.
    player.Step(0.05f);
    const Bone& root = player.skeleton->bones[0];
    // Halfway between idle's 10° and the 50° that remain once the mix is over.
    EXPECT_NEAR(root.rotation, 30.0f, 1e-3);
    EXPECT_NEAR(root.x, 10.0f, 1e-3);
    EXPECT_NEAR(root.y, -4.0f, 1e-3);
    EXPECT_NEAR(root.scaleX, 2.0f, 1e-3);
    // From 170° to -170° the short way is 20° through the half turn, so the middle is 180°, with
    // cosine -1. The long way would pass 0° and give +1. The cosine also accepts -180° as the same
    // angle.
    EXPECT_NEAR(std::cos(player.skeleton->bones[1].rotation * 3.14159265f / 180), -1.0f, 1e-4);
    const Color mixed = player.skeleton->slots[0].color;
    EXPECT_NEAR(mixed.g, 0.5f, 1e-3);
    // Alpha goes from 1 to 128/255, so the middle is about 0.751.
    EXPECT_NEAR(mixed.a, (1.0f + 128.0f / 255) / 2, 1e-3);
    // Once the mix is over only walk remains.
    player.Step(0.06f);
    EXPECT_NEAR(root.rotation, 50.0f, 1e-3);
}

TEST(SpineAnimationStateTest, AMixOfZeroSwitchesAtOnceAndQueuedNamesPlayInOrder)
{
    Player player(Testing::BaseSkeleton());
    player.state->setAnimation(0, "idle", false);
    // With no mix time, the step that makes walk current must already show its full 50°, with no
    // trace of idle.
    player.state->addAnimation(0, "walk", false, 0.01f)->setMixDuration(0.0f);
    player.Step(0.02f);
    EXPECT_EQ(player.Current(), "walk");
    EXPECT_NEAR(player.skeleton->bones[0].rotation, 50.0f, 1e-3);

    player.state->setAnimation(0, "idle", false);
    // Two entries wait in line, each 0.01 s after the one before, so every 0.02 s step moves on by
    // one entry: idle, walk, idle.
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
    // A full second is far beyond the 0.01 s delay of the dropped walk, so it would have taken
    // over by now if it were still queued.
    player.Step(1.0f);
    EXPECT_EQ(player.Current(), "idle");
    // A refused request gives back no entry: here for the name "run", and next for track 1,
    // although "idle" does play on track 0.
    EXPECT_FALSE(player.state->setAnimation(0, "run", false));
    EXPECT_FALSE(player.state->setAnimation(1, "idle", false));
}

TEST(SpineAnimationStateTest, EventsFireOnceInOrderAndALoopFiresItsEndBeforeItsStart)
{
    Json json = Testing::FullSkeleton();
    // The event keys below refer to events by name, so "land" has to be in the skeleton's own
    // table as well.
    json["events"]["land"] = Json::object();
    json["animations"]["all"]["events"] = {{{"time", 0}, {"name", "land"}},
                                           {{"time", 0.5}, {"name", "step"}, {"int", 7}},
                                           {{"time", 1.5}, {"name", "land"}}};
    Player player(json, Testing::kFullAtlas);
    player.state->setAnimation(0, "all", true);  // 2 s long
    // Makes one step and joins the name of each event with its key time in tenths of a second, so
    // 1.5 s reads as "@15". The state's list covers the latest step alone: the second call gives
    // step@5 without repeating land@0.
    const auto fired = [&](float seconds) {
        player.Step(seconds);
        std::string names;
        for (const Event& event : player.state->getEvents())
            names += event.data->name + "@" + std::to_string(static_cast<int>(event.time * 10)) + " ";
        return names;
    };
    // A step of zero length still fires the key at 0, so the very start of an entry counts as
    // reached by its first apply.
    EXPECT_EQ(fired(0), "land@0 ");
    EXPECT_EQ(fired(0.6f), "step@5 ");
    // The int is given by the key itself, unlike the string, which the key leaves out.
    EXPECT_EQ(player.state->getEvents()[0].intValue, 7);
    EXPECT_EQ(player.state->getEvents()[0].stringValue, "right");  // the event's own
    // From 0.6 s to 0.8 s no key is crossed, and step@5 must not fire again.
    EXPECT_EQ(fired(0.2f), "");
    EXPECT_EQ(fired(1.3f), "land@15 land@0 ");  // 0.8 to 2.1: the end of this pass, then the next's start
}

TEST(SpineAnimationStateTest, SlotConstraintDeformAndSequenceKeysSetThePose)
{
    Json json = Testing::FullSkeleton();
    Json& all = json["animations"]["all"];
    // The arm shows its mesh only by a key: its deform keys act all the same.
    json["slots"][1].erase("attachment");
    all["slots"]["arm"] = {{"rgba2", {{{"light", "FF000080"}, {"dark", "00FF00"}}}}, {"attachment", {{{"name", "mesh"}}}}};
    all["attachments"]["default"]["body"]["flame"]["sequence"] = {{{"mode", "pingpong"}, {"index", 0}, {"delay", 0.25}}};
    // Two keys with the same mixX show that it stays at 0.5 while mixRotate climbs by 0.5 a second
    // beside it.
    all["transform"]["follow"] = {{{"mixRotate", 0}, {"mixX", 0.5}}, {{"time", 2}, {"mixRotate", 1}, {"mixX", 0.5}}};
    // A single key holds for the whole animation, so these IK values are the same in every row.
    all["ik"]["arm"] = {{{"mix", 0.25}, {"bendPositive", false}, {"stretch", false}}};
    // The sequence keys are for "flame" in this slot, so the setup pose has to show that
    // attachment.
    json["slots"][0]["attachment"] = "flame";
    Player player(json, Testing::kFullAtlas);
    Skeleton& skeleton = *player.skeleton;
    player.state->setAnimation(0, "all", false);
    const struct {
        float at;
        float deformY;   // the second vertex's y offset, 0 to 6 over 2 s
        int frame;       // pingpong over 3 frames every 0.25 s: 0 1 2 1 0 1 …
        float mixRotate;
    } rows[] = {{0, 0, 0, 0}, {0.25f, 0.75f, 1, 0.125f}, {0.5f, 1.5f, 2, 0.25f}, {0.75f, 2.25f, 1, 0.375f},
                {1, 3, 0, 0.5f}, {2.5f, 6, 0, 1}};  // held at the end, 2 s: frame 8 of the bounce is 0
    float clock = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        // The state takes elapsed time and the rows give absolute times, hence the difference: 0,
        // then four steps of 0.25 s, then 1.5 s, which runs past the end at 2 s.
        player.state->update(row.at - clock);
        clock = row.at;
        player.state->apply(skeleton);
        const Slot& arm = skeleton.slots[1];
        // Three vertices of x and y make six numbers, so index 3 is the second vertex's y. The
        // assertion is fatal because that element is read next.
        ASSERT_EQ(arm.deform.size(), 6u);
        EXPECT_NEAR(arm.deform[3], row.deformY, 1e-4);
        EXPECT_EQ(skeleton.slots[0].sequenceIndex, row.frame);
        EXPECT_NEAR(skeleton.transforms[0].mixRotate, row.mixRotate, 1e-4);
        EXPECT_EQ(skeleton.transforms[0].mixX, 0.5f);
        EXPECT_EQ(skeleton.ik[0].mix, 0.25f);
        EXPECT_EQ(skeleton.ik[0].bendDirection, -1);
        // The file writes red, green, blue, alpha, while the packed number has alpha on top:
        // FF000080 becomes 0x80FF0000. The dark colour is given without alpha and packs as opaque.
        EXPECT_EQ(arm.color.packed(), 0x80FF0000u);
        EXPECT_EQ(arm.dark.packed(), 0xFF00FF00u);
    }
}

TEST(SpineAnimationStateTest, AMixBlendsEveryValueWithoutAJumpAndTakesAttachmentsAndDrawOrderFromTheNewEntry)
{
    Json json = Testing::FullSkeleton();
    // Builds an animation with a single key on every timeline. Its values do not change with time,
    // so any movement seen during the cross-fade comes from the mix alone. The deform number is
    // the fourth in the list, the second vertex's y.
    const auto keys = [](float rotate, std::array<float, 2> move, std::array<float, 2> scale, std::array<float, 2> shear,
                         const char* light, const char* dark, float deform, float wind, float ik) {
        Json animation;
        animation["bones"]["upper"] = {{"rotate", {{{"value", rotate}}}},
                                       {"translate", {{{"x", move[0]}, {"y", move[1]}}}},
                                       {"scale", {{{"x", scale[0]}, {"y", scale[1]}}}},
                                       {"shear", {{{"x", shear[0]}, {"y", shear[1]}}}}};
        animation["slots"]["arm"]["rgba2"] = {{{"light", light}, {"dark", dark}}};
        animation["attachments"]["default"]["arm"]["mesh"]["deform"] = {{{"vertices", {0, 0, 0, deform}}}};
        animation["physics"][""]["wind"] = {{{"value", wind}}};
        animation["ik"]["arm"] = {{{"mix", ik}}};
        return animation;
    };
    // The wind keys are for all constraints: they set only the active ones flagged to take wind,
    // as the spring is with its skin shown.
    json["physics"][0]["windGlobal"] = true;
    json["animations"]["from"] = keys(10, {2, 4}, {1, 1}, {0, 0}, "FFFFFFFF", "000000", 0, 0, 0.2f);
    json["animations"]["to"] = keys(40, {8, -2}, {2, 0.5f}, {10, 20}, "FF000080", "FFFFFF", 6, 4, 0.8f);
    // Only the old entry hides the mask; only the new one hides the body and moves it last.
    json["animations"]["from"]["slots"]["mask"]["attachment"] = {{{"name", nullptr}}};
    json["animations"]["to"]["slots"]["body"]["attachment"] = {{{"name", nullptr}}};
    // The body starts at index 0 of four slots, so an offset of 3 puts it last.
    json["animations"]["to"]["drawOrder"] = {{{"offsets", {{{"slot", "body"}, {"offset", 3}}}}}};
    Player player(json, Testing::kFullAtlas);
    Skeleton& skeleton = *player.skeleton;
    ASSERT_TRUE(skeleton.setSkin("armour"));
    ASSERT_TRUE(player.state->setAnimation(0, "from", true));
    player.Step(0.5f);
    // Body shown and mask hidden is the opposite of what the loop expects, so those later checks
    // really see a change.
    ASSERT_TRUE(skeleton.slots[0].attachment);
    EXPECT_FALSE(skeleton.slots[3].attachment);
    // A delay of 0 makes "to" current at the very next step, which is frame 0 of the loop below.
    // The duration has to be set before that step.
    player.state->addAnimation(0, "to", true, 0)->setMixDuration(0.3f);

    const Bone& upper = skeleton.bones[1];
    const Slot& arm = skeleton.slots[1];
    // Each getter reads the live skeleton through references, so one table serves all frames. The
    // deform getter gives -1 when the array does not hold six numbers: that lies off the line from
    // 0 to 6, so the check fails without reading out of range.
    const struct {
        const char* name;
        float from, to;
        std::function<float()> now;
    } values[] = {
        {"rotation", 10, 40, [&] { return static_cast<float>(upper.rotation); }},
        {"x", 2, 8, [&] { return static_cast<float>(upper.x); }},
        {"y", 4, -2, [&] { return static_cast<float>(upper.y); }},
        {"scaleX", 1, 2, [&] { return static_cast<float>(upper.scaleX); }},
        {"scaleY", 1, 0.5f, [&] { return static_cast<float>(upper.scaleY); }},
        {"shearX", 0, 10, [&] { return static_cast<float>(upper.shearX); }},
        {"shearY", 0, 20, [&] { return static_cast<float>(upper.shearY); }},
        {"green", 1, 0, [&] { return arm.color.g; }},
        {"alpha", 1, 128.0f / 255, [&] { return arm.color.a; }},
        {"dark red", 0, 1, [&] { return arm.dark.r; }},
        {"deform", 0, 6, [&] { return arm.deform.size() == 6 ? arm.deform[3] : -1.0f; }},
        {"physics wind", 0, 4, [&] { return skeleton.physics[0].wind; }},
        {"ik mix", 0.2f, 0.8f, [&] { return skeleton.ik[0].mix; }},
    };
    // 1/60 s steps through the mix and past it: each value on the straight line from the old pose
    // to the new at the mix's share, so no step jumps. The mix starts at the step the new entry
    // becomes current.
    for (int frame = 0; frame <= 24; ++frame) {
        player.Step(1.0f / 60);
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        ASSERT_EQ(player.Current(), "to");
        // The 0.3 s mix lasts 18 frames. Frame 0 has share 0, frame 9 has 0.5 (rotation 25, x 5, y
        // 1), and from frame 18 on the share is capped at 1, which checks that the new pose then
        // stays put.
        const float share = std::min(1.0f, static_cast<float>(frame) / 60.0f / 0.3f);
        for (const auto& value : values)
            EXPECT_NEAR(value.now(), value.from + (value.to - value.from) * share, 1e-3) << value.name;
        // The new entry's attachment and draw-order keys hold from the mix's start; the old one's
        // stop there, so the mask shows its setup attachment again.
        EXPECT_FALSE(skeleton.slots[0].attachment);
        // The draw order holds pointers to the slots, so it can change while slots[0] remains the
        // body.
        EXPECT_EQ(skeleton.drawOrder.back(), &skeleton.slots[0]);
        EXPECT_TRUE(skeleton.slots[3].attachment);
    }
}

TEST(SpineAnimationStateTest, AMixKeepsTheDirectionItTookWhenTheOldPoseTurnsPastTheHalfTurn)
{
    // The old pose turns 6° a frame from 144°; the new one rests at 0°. The mix sets off back
    // through 90°; when the old pose passes 180° the shorter way flips, the mix must not.
    Json json = Testing::BaseSkeleton();
    // At 360° a second, the 0.4 s step below brings the old pose to 144°, and each frame of 1/60 s
    // adds 6°.
    json["animations"]["spin"]["bones"]["root"]["rotate"] = {{{"time", 0}, {"value", 0}}, {{"time", 1}, {"value", 360}}};
    json["animations"]["rest"]["bones"]["root"]["rotate"] = {{{"value", 0}}};
    Player player(json);
    ASSERT_TRUE(player.state->setAnimation(0, "spin", true));
    player.Step(0.4f);
    player.state->addAnimation(0, "rest", true, 0)->setMixDuration(0.3f);
    // Taken before the switch, so the first comparison also covers a jump at the moment the mix
    // begins.
    double last = player.skeleton->bones[0].rotation;
    for (int frame = 0; frame <= 20; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        player.Step(1.0f / 60);
        const double now = player.skeleton->bones[0].rotation;
        // The remainder brings the difference into -180° to 180°, so a whole turn does not count
        // as a jump. Regular frames move by less than 15°. Changing direction near 180°, where
        // about 5/18 of the mix is done, would shift the pose by some 360 * 5/18 = 100°.
        EXPECT_LT(std::abs(std::remainder(now - last, 360.0)), 20.0);
        last = now;
    }
    // The mix is complete at frame 18, so the last frames show the resting pose alone, up to whole
    // turns.
    EXPECT_NEAR(std::remainder(last, 360.0), 0.0, 1e-3);
}

TEST(SpineAnimationStateTest, ConstraintValuesCrossFadeFieldByField)
{
    Json json = Testing::FullSkeleton();
    // One key for each value of the IK, transform and path constraints.
    const auto keys = [](float ik, float softness, const std::array<float, 6>& t, const std::array<float, 5>& p) {
        Json animation;
        animation["ik"]["arm"] = {{{"mix", ik}, {"softness", softness}}};
        animation["transform"]["follow"] = {{{"mixRotate", t[0]}, {"mixX", t[1]}, {"mixY", t[2]},
                                             {"mixScaleX", t[3]}, {"mixScaleY", t[4]}, {"mixShearY", t[5]}}};
        animation["path"]["rail"] = {{"position", {{{"value", p[0]}}}},
                                     {"spacing", {{{"value", p[1]}}}},
                                     {"mix", {{{"mixRotate", p[2]}, {"mixX", p[3]}, {"mixY", p[4]}}}}};
        return animation;
    };
    // Empty braces fill both arrays with zeros. With everything starting at 0, the middle of the
    // mix is simply half of each "to" value.
    json["animations"]["from"] = keys(0, 0, {}, {});
    // The values within each constraint differ from one another, so a field blended into its
    // neighbour's place shows up as a wrong number.
    json["animations"]["to"] = keys(0.6f, 4, {0.2f, 0.4f, 0.6f, 0.8f, 1, 0.1f}, {8, 2, 0.2f, 0.4f, 0.6f});
    Player player(json, Testing::kFullAtlas);
    ASSERT_TRUE(player.state->setAnimation(0, "from", false));
    player.Step(0.5f);
    player.state->addAnimation(0, "to", false, 0.01f)->setMixDuration(0.1f);
    // Passes the 0.01 s delay and makes "to" current with the mix still at 0; the next step then
    // covers half of its 0.1 s.
    player.Step(1.0f / 60);
    player.Step(0.05f);  // halfway through the mix
    const Skeleton& skeleton = *player.skeleton;
    EXPECT_NEAR(skeleton.ik[0].mix, 0.3f, 1e-4);
    EXPECT_NEAR(skeleton.ik[0].softness, 2, 1e-4);
    const TransformConstraint& follow = skeleton.transforms[0];
    const float transform[] = {follow.mixRotate, follow.mixX, follow.mixY, follow.mixScaleX, follow.mixScaleY,
                               follow.mixShearY};
    // Half of the "to" values, in the order of the array above; pathHalf below follows the same
    // scheme.
    const float transformHalf[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.05f};
    for (std::size_t i = 0; i < std::size(transform); ++i)
        EXPECT_NEAR(transform[i], transformHalf[i], 1e-4) << "transform value " << i;
    const PathConstraint& rail = skeleton.paths[0];
    const float path[] = {rail.position, rail.spacing, rail.mixRotate, rail.mixX, rail.mixY};
    const float pathHalf[] = {4, 1, 0.1f, 0.2f, 0.3f};
    for (std::size_t i = 0; i < std::size(path); ++i)
        EXPECT_NEAR(path[i], pathHalf[i], 1e-4) << "path value " << i;
}

TEST(SpineAnimationStateTest, APhysicsKeySetsItsOwnValueAndLeavesTheOthersAtTheSetupPose)
{
    using Field = float PhysicsConstraint::*;
    // The mass row looks at the inverse, which is what the constraint keeps: a key of 4 gives 1/4
    // = 0.25.
    const struct {
        const char* property;
        Field field;
        float expected;  // from a key of 4
    } rows[] = {{"inertia", &PhysicsConstraint::inertia, 4},     {"strength", &PhysicsConstraint::strength, 4},
                {"damping", &PhysicsConstraint::damping, 4},     {"mass", &PhysicsConstraint::massInverse, 0.25f},
                {"wind", &PhysicsConstraint::wind, 4},           {"gravity", &PhysicsConstraint::gravity, 4},
                {"mix", &PhysicsConstraint::mix, 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.property);
        // Built anew for every row, so the animation holds a key for one property and none left
        // from the row before.
        Json json = Testing::FullSkeleton();
        json["animations"]["key"]["physics"]["spring"][row.property] = {{{"value", 4}}};
        Player player(json, Testing::kFullAtlas);
        // A copy, taken before anything is applied, because the constraint itself is overwritten
        // by the step.
        const PhysicsConstraint setup = player.skeleton->physics[0];
        ASSERT_TRUE(player.state->setAnimation(0, "key", false));
        player.Step(0.1f);
        const PhysicsConstraint& keyed = player.skeleton->physics[0];
        // Every keyed property is checked against all seven fields: its own must show the key's
        // value and the other six the setup value.
        for (const auto& other : rows)
            EXPECT_FLOAT_EQ(keyed.*other.field, other.field == row.field ? row.expected : setup.*other.field)
                << other.property;
    }
}


TEST(SpineAnimationStateTest, AKeyForAllPhysicsConstraintsSetsTheFlaggedOnesInTheFilesOrderOfKeys)
{
    // p takes wind from keys for all constraints, q does not; r is flagged but its skin is not shown.
    const auto skeleton = [](const char* keys) {
        return std::string(R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root", "length": 10},
                                         {"name": "b", "parent": "root", "length": 10}],
          "physics": [{"name": "p", "bone": "a", "rotate": 1, "windGlobal": true},
                      {"name": "q", "bone": "b", "rotate": 1},
                      {"name": "r", "bone": "b", "rotate": 1, "windGlobal": true, "skin": true}],
          "skins": [{"name": "default"}, {"name": "extra", "physics": ["r"]}],
          "animations": {"gusts": {"physics": {)") +
               keys + "}}}}";
    };
    // In the first row p is set to 1 and then to 5 by the later key for all, while q keeps its own
    // 2. In the second p gets 5 and then its own 1, and q, which has no key, stays at 0.
    const struct {
        const char* name;
        const char* keys;  // in the file's order
        float p, q, r;
    } rows[] = {
        {"the key for all after p's own overrides it", R"("p": {"wind": [{"value": 1}]}, "q": {"wind": [{"value": 2}]},
                                                        "": {"wind": [{"value": 5}]})",
         5, 2, 0},
        {"p's own key after the key for all overrides that", R"("": {"wind": [{"value": 5}]},
                                                              "p": {"wind": [{"value": 1}]})",
         1, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Atlas atlas(Testing::kAtlas.data(), Testing::kAtlas.size(), "images", nullptr, false);
        SkeletonJson reader(&atlas);
        const std::shared_ptr<SkeletonData> data = reader.readSkeletonData(skeleton(row.keys));
        ASSERT_TRUE(data) << reader.getError();
        Skeleton posed(data);
        AnimationState state(std::make_shared<AnimationStateData>(data));
        ASSERT_TRUE(state.setAnimation(0, "gusts", false));
        state.update(0.1);
        state.apply(posed);
        // The indices follow the order of the physics list: p, q, r.
        EXPECT_FLOAT_EQ(posed.physics[0].wind, row.p);
        EXPECT_FLOAT_EQ(posed.physics[1].wind, row.q);
        EXPECT_FLOAT_EQ(posed.physics[2].wind, row.r);
    }
}

}  // namespace
}  // namespace zav::Spine
