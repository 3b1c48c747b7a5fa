// One tween step: time, the interpolation, the end and its log line, loops, skipping; and the
// manager's queue of variable tweens with its frame guard and save form.
#include "Code/88.Managers/TweenMgr/TweenMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Code/00.Core/SysVars.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/TweenScene.h"

namespace zav {
namespace {

using Testing::TweenScene;
using DT = TweenInfo::DurationType;

// Steps of 16 ms drive the fade until it reports its end. The first step counts as 1 ms only, then
// each adds its full 16, so the time runs 1, 17, 33 and passes 1000 at 1 + 63 * 16 = 1009.
TEST(TweenStepTest, AFadeRunsAlongItsLineAndLogsItsEnd)
{
    TweenScene scene;
    const auto fader = scene.AddObj(L"fader");
    Testing::CheckCapture capture;
    TweenInfo tween = TweenScene::Make(fader.get(), TweenType::Colour, {255, 255, 255, 255}, {255, 255, 255, 0}, 1000);

    std::vector<double> passed;
    uint8_t result = CTweenMgr::running;
    // The limit of 200 steps is far above the 64 that are needed and only keeps a tween that never
    // ends from hanging the test.
    for (int i = 0; i < 200 && result == CTweenMgr::running; ++i) {
        result = scene.tweens().execTween(tween, 16);
        passed.push_back(tween.passed_ms);
        if (result == CTweenMgr::running) {
            // While it runs, alpha may be off the straight line by up to 1. The check after the
            // loop is exact, because the last step has to put the end value itself and not an
            // interpolated one.
            EXPECT_NEAR(fader->Get<CColour>().GetRawVal().a, 255.0 * (1.0 - tween.passed_ms / 1000.0), 1.0)
                << "at " << tween.passed_ms;
        }
    }
    ASSERT_GE(passed.size(), 3u);
    EXPECT_EQ(std::vector<double>(passed.begin(), passed.begin() + 3), (std::vector<double>{1, 17, 33}));
    EXPECT_EQ(result, CTweenMgr::finished);
    EXPECT_EQ(fader->Get<CColour>().GetRawVal().a, 0.0f);
    EXPECT_NE(capture.Text().find("[CTweenMgr::execTween] fin. name:fader, wanted-duration:1000ms"), std::string::npos)
        << capture.Text();
}

TEST(TweenStepTest, OnlyATweenThatReplacedAnotherTakesItsWholeFirstFrame)
{
    TweenScene scene;
    const auto obj = scene.AddObj(L"obj");
    for (const bool replaced : {false, true}) {
        TweenInfo tween = TweenScene::Make(obj.get(), TweenType::MoveX, {0}, {100}, 1000);
        tween.replaced_previous = replaced;
        // A step without time leaves the tween unstarted, so the shortened first frame is still
        // due at the next step: 16 ms count as 1, or as 16 if the tween took over from another
        // one.
        scene.tweens().execTween(tween, 0);
        EXPECT_EQ(tween.passed_ms, 0.0);
        scene.tweens().execTween(tween, 16);
        EXPECT_EQ(tween.passed_ms, replaced ? 16.0 : 1.0);
    }
}

TEST(TweenStepTest, EqualValuesEndAtOnceUnlessTheTweenEndsItsObject)
{
    TweenScene scene;
    // The variable holds 5 while the tween goes from 0 to 0. It must still be 5 afterwards, so a
    // tween with equal start and end finishes without writing its value, though it does log its
    // end.
    scene.sysVars().user_vars.getCurValMod().el[L"v"] = VNVar(5.0f, VNVarRange::GLOBAL);
    Testing::CheckCapture capture;
    TweenInfo still = TweenScene::Make(std::wstring(L"v"), TweenType::VarChange, {0}, {0}, 1000);
    EXPECT_EQ(scene.tweens().execTween(still, 16), CTweenMgr::finished);
    EXPECT_EQ(scene.sysVars().user_vars.getCurVal().el.at(L"v").GetNumber(), 5.0);
    EXPECT_EQ(capture.Count("[CTweenMgr::execTween] fin. name:v,"), 1);

    const auto obj = scene.AddObj(L"obj");
    // The last argument makes the tween destroy its object when done. Ending at once would destroy
    // the object too early, so equal values do not cut this tween short and it serves its 100 ms
    // as a delay.
    TweenInfo killing = TweenScene::Make(obj.get(), TweenType::Colour, {9, 9, 9, 9}, {9, 9, 9, 9}, 100,
                                         TweenMethod::Linear, true);
    int steps = 0;
    uint8_t result = CTweenMgr::running;
    while (result == CTweenMgr::running && steps < 100) {
        result = scene.tweens().execTween(killing, 16);
        ++steps;
    }
    EXPECT_EQ(result, CTweenMgr::finished_destroy_owner);
    EXPECT_GE(killing.passed_ms, 100.0);
}

TEST(TweenStepTest, InstantAndOneFrameTweensEndAfterOneStep)
{
    TweenScene scene;
    const auto obj = scene.AddObj(L"obj");
    // With a duration of 0 even a step of 0 ms is enough to set the end value and finish.
    TweenInfo instant = TweenScene::Make(obj.get(), TweenType::ZoomX, {100}, {250}, 0);
    EXPECT_EQ(scene.tweens().execTween(instant, 0), CTweenMgr::finished);
    EXPECT_FLOAT_EQ(obj->Get<CTransform>().GetScale().x(), 250.0f);

    TweenInfo once = TweenScene::Make(obj.get(), TweenType::ZoomY, {100}, {300}, 1000);
    // The flag ends the tween after a single step but does not jump to the end: the scale stays
    // where that one step brought it, short of 300.
    once.duration.one_frame_only = true;
    EXPECT_EQ(scene.tweens().execTween(once, 16), CTweenMgr::finished);
    EXPECT_LT(obj->Get<CTransform>().GetScale().y(), 300.0f);
}

TEST(TweenStepTest, TweenValueTable)
{
    // The smallest positive normal float is a marker in the value lists, meaning that this channel
    // keeps its current value. Taken as a number it would be almost 0, and the row from the marker
    // to 100 would give 50 and not 42.
    constexpr float kLeaveAlone = std::numeric_limits<float>::min();
    struct Case {
        const char* what;
        TweenType type;
        TweenMethod method;
        double t;
        float current;
        double start, end;
        double expected;
    };
    // Halfway from 0 to 100 is 50. A linear tween going up takes the larger of that and the
    // current value, so 70 stays 70, and the end caps 170 at 100. Rotations skip this rule and
    // give 50 from a current 70. InQuad squares the progress: 0.5 * 0.5 * 100 = 25. From the
    // overall time on the result is the end value, also for OutBack, which overshoots on its way.
    const std::vector<Case> cases = {
        {"linear from behind", TweenType::MoveX, TweenMethod::Linear, 500, 30, 0, 100, 50},
        {"linear never moves back", TweenType::MoveX, TweenMethod::Linear, 500, 70, 0, 100, 70},
        {"linear never passes the end", TweenType::MoveX, TweenMethod::Linear, 500, 170, 0, 100, 100},
        {"linear downwards", TweenType::MoveX, TweenMethod::Linear, 500, 80, 100, 0, 50},
        {"at the end", TweenType::MoveX, TweenMethod::Linear, 1000, 30, 0, 100, 100},
        {"past the end", TweenType::MoveX, TweenMethod::OutBack, 1500, 30, 0, 100, 100},
        {"a rotation ignores the current value", TweenType::RotateZ, TweenMethod::Linear, 500, 70, 0, 100, 50},
        {"eased", TweenType::MoveX, TweenMethod::InQuad, 500, 0, 0, 100, 25},
        {"start left alone", TweenType::MoveX, TweenMethod::Linear, 500, 42, kLeaveAlone, 100, 42},
        {"end left alone", TweenType::MoveX, TweenMethod::Linear, 500, 42, 0, kLeaveAlone, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TweenInfo tween;
        tween.tweenType = c.type;
        tween.method = c.method;
        EXPECT_DOUBLE_EQ(CTweenMgr::GetTweenValue(tween, c.t, c.current, c.start, c.end, 1000), c.expected);
    }
}

// A number variable "v" at 0 and tweens of it from 0 to 100 over 100 ms.
class VarLoopTest : public ::testing::Test {
protected:
    // Each test starts with the variable present, since V() reads it with at() and would throw on
    // an unknown name.
    VarLoopTest() { Vars()[L"v"] = VNVar(0.0f, VNVarRange::GLOBAL); }

    std::unordered_map<std::wstring, VNVar>& Vars() { return scene.sysVars().user_vars.getCurValMod().el; }
    double V() { return scene.sysVars().user_vars.getCurVal().el.at(L"v").GetNumber(); }

    TweenInfo Loop(int32_t play_type, int32_t count, const std::wstring& command = L"varChange v 100")
    {
        TweenInfo tween = TweenScene::Make(std::wstring(L"v"), TweenType::VarChange, {0}, {100}, 100);
        tween.tween_play_type = play_type;
        // The play type has to be set before this call, because the call doubles the count for
        // play type 2.
        tween.SetRepetitions(count);
        tween.tween_loop_cmd = command;
        return tween;
    }

    // Update steps of 10 ms until the queue is empty; the values after each step.
    std::vector<double> Run(int max_steps = 200)
    {
        std::vector<double> values;
        for (int i = 0; i < max_steps && !scene.tweens().Queue().empty(); ++i) {
            // Update refuses a second step with time in the same frame, so the frame number has to
            // go up before each call.
            ++CoreHelper::CoreVars().core_update_frame_id;
            scene.tweens().Update(10);
            values.push_back(V());
            // The start value of the tween now in front is noted after the step, when a loop may
            // already have queued its next run. The last step empties the queue, and front() must
            // not be called then.
            if (!scene.tweens().Queue().empty())
                starts.insert(scene.tweens().Queue().front().initVals.at(0));
        }
        return values;
    }

    TweenScene scene;
    std::set<float> starts;
};

TEST_F(VarLoopTest, ARestartLoopRunsItsCountJumpingBackInBetween)
{
    TweenInfo tween = Loop(1, 3);
    scene.tweens().pushExternalTween(tween);
    // Pushing the tween already handles it once, but without passing any time, so the variable is
    // still at its start.
    EXPECT_EQ(V(), 0.0);
    const std::vector<double> values = Run();
    EXPECT_TRUE(scene.tweens().Queue().empty());
    // Three runs have two gaps between them. A jump is a step that reads exactly 0 right after a
    // positive value, so the start value has to be visible for one step in each gap.
    int jumpsBack = 0;
    for (size_t i = 1; i < values.size(); ++i)
        jumpsBack += values[i] == 0.0 && values[i - 1] > 0.0;
    EXPECT_EQ(jumpsBack, 2);
    EXPECT_EQ(values.back(), 100.0);
}

TEST_F(VarLoopTest, ARelativeLoopGoesOnFromItsEnd)
{
    TweenInfo tween = Loop(1, 3, L"varChange2 v 100");
    scene.tweens().pushExternalTween(tween);
    Run();
    EXPECT_TRUE(scene.tweens().Queue().empty());
    // The relative command adds 100 to whatever the variable holds when a run begins. The runs
    // therefore start at 0, 100 and 200, and the last one ends at 300.
    EXPECT_EQ(starts, (std::set<float>{0, 100, 200}));
    EXPECT_EQ(V(), 300.0);
}

TEST_F(VarLoopTest, ABackAndForthLoopGoesThereAndBack)
{
    // One repetition of play type 2 is two legs, 0 to 100 and 100 to 0, so the peak has to be
    // exactly 100 and the last value 0.
    TweenInfo tween = Loop(2, 1);
    scene.tweens().pushExternalTween(tween);
    const std::vector<double> values = Run();
    EXPECT_TRUE(scene.tweens().Queue().empty());
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), 100.0);
    EXPECT_EQ(values.back(), 0.0);
}

TEST_F(VarLoopTest, SkippedTextEndsCountedLoopsAndHoldsEndlessOnes)
{
    scene.sysVars().sysTextReadMethod = TextReadMethod::read_skip;
    TweenInfo counted = Loop(1, 3);
    scene.tweens().pushExternalTween(counted);
    // Under skipping, the push alone plays the loop to its end, so no step is needed and nothing
    // is left in the queue.
    EXPECT_EQ(V(), 100.0);
    EXPECT_TRUE(scene.tweens().Queue().empty());

    // 5 is neither the start nor the end of the tween, so a write of either would show. An endless
    // loop has no last run to jump to, hence it stays queued with no time passed and leaves the
    // variable alone.
    Vars()[L"v"] = VNVar(5.0f, VNVarRange::GLOBAL);
    TweenInfo endless = Loop(1, -1);
    scene.tweens().pushExternalTween(endless);
    // The queue does not empty here, so the number of steps has to be limited.
    Run(5);
    EXPECT_EQ(V(), 5.0);
    ASSERT_EQ(scene.tweens().Queue().size(), 1u);
    EXPECT_EQ(scene.tweens().Queue().front().passed_ms, 0.0);
}

TEST_F(VarLoopTest, ASpeedOfZeroIsAnInstantChange)
{
    // Mended: such a tween would never end, and a '.' line would wait for it for good.
    TweenInfo tween(std::wstring(L"v"), TweenType::VarChange, TweenMethod::Linear, {DT::unit_per_sec, 0, false}, {0},
                    {100}, false);
    scene.tweens().pushExternalTween(tween);
    EXPECT_EQ(V(), 100.0);
    EXPECT_TRUE(scene.tweens().Queue().empty());
}

TEST_F(VarLoopTest, ATweenThatIgnoresSkippingRunsNormally)
{
    scene.sysVars().sysTextReadMethod = TextReadMethod::read_skip;
    TweenInfo tween = TweenScene::Make(std::wstring(L"v"), TweenType::VarChange, {0}, {100}, 100);
    // Condition 2 exempts the tween from skipping. Had it been skipped, the push would have set
    // 100 and Run would return no values.
    tween.skip_condition = 2;
    scene.tweens().pushExternalTween(tween);
    EXPECT_EQ(V(), 0.0);
    const std::vector<double> values = Run();
    EXPECT_GT(values.size(), 5u);
    EXPECT_EQ(V(), 100.0);
}

TEST_F(VarLoopTest, OutsidePlayModeATweenEndsAtOnceButAnUntimedOneWaits)
{
    scene.lines.SetGameplayMode(false);
    // Outside play mode values are kept per script line: the variable is made again at this line.
    Vars()[L"v"] = VNVar(0.0f, VNVarRange::GLOBAL);
    TweenInfo tween = TweenScene::Make(std::wstring(L"v"), TweenType::VarChange, {0}, {100}, 100);
    scene.tweens().pushExternalTween(tween);
    EXPECT_EQ(V(), 100.0);
    EXPECT_TRUE(scene.tweens().Queue().empty());

    TweenInfo untimed(std::wstring(L"v"), TweenType::VarChange, TweenMethod::OutQuad, {DT::untimed, 0, false}, {0},
                      {50}, false);
    // An untimed tween has no end time to jump to, so outside play mode it keeps running without
    // progress. The 100 left by the tween before it shows that neither its start 0 nor its end 50
    // was written.
    EXPECT_EQ(scene.tweens().execTween(untimed, 16), CTweenMgr::running);
    EXPECT_EQ(untimed.passed_ms, 0.0);
    EXPECT_EQ(V(), 100.0);
}

// Timed_open_end tweens belong to Update_Fixed and the ordinary one to Update. Both wait in the
// same queue, so each kind of step has to pass over the other's tweens, and each has its own frame
// number as a guard.
TEST(TweenMgrTest, EachStepKindRunsItsOwnTweensOncePerFrame)
{
    TweenScene scene;
    scene.sysVars().user_vars.getCurValMod().el[L"n"] = VNVar(0.0f, VNVarRange::GLOBAL);
    scene.sysVars().user_vars.getCurValMod().el[L"f"] = VNVar(0.0f, VNVarRange::GLOBAL);
    TweenInfo normal = TweenScene::Make(std::wstring(L"n"), TweenType::VarChange, {0}, {1000}, 1000);
    TweenInfo fixed(std::wstring(L"f"), TweenType::VarChange, TweenMethod::OutQuad, {DT::timed_open_end, 1000, false},
                    {0}, {1000}, false);
    scene.tweens().QueueTween(normal);
    scene.tweens().QueueTween(fixed);
    CoreVariables& core = CoreHelper::CoreVars();
    // The index follows the order of queueing, 0 for the normal and 1 for the fixed tween. That
    // holds because both last 1000 ms and neither leaves the queue during the test.
    auto passed = [&scene](size_t i) { return scene.tweens().Queue().at(i).passed_ms; };

    Testing::CheckCapture capture;
    ++core.core_update_frame_id;
    scene.tweens().Update(16);
    EXPECT_EQ(passed(0), 1.0);
    EXPECT_EQ(passed(1), 0.0);
    // A second step with time in the same frame is refused; one without time runs.
    scene.tweens().Update(16);
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(passed(0), 1.0);
    scene.tweens().Update(0);
    EXPECT_EQ(capture.Checks(), 1);

    // At -1 no fixed step is under way, so the call fails its check and moves nothing. With frame
    // 7 the first call runs and the second is refused as a repeat, which brings the failed checks
    // from 2 to 3.
    core.core_fixedupdate_frame_id = -1;
    scene.tweens().Update_Fixed(20);
    EXPECT_EQ(capture.Checks(), 2);
    core.core_fixedupdate_frame_id = 7;
    scene.tweens().Update_Fixed(20);
    scene.tweens().Update_Fixed(20);
    EXPECT_EQ(capture.Checks(), 3);
    EXPECT_EQ(passed(0), 1.0);
    EXPECT_EQ(passed(1), 1.0);
    // The frame numbers are shared by the whole program, so the fixed one is put back for the
    // tests that follow.
    core.core_fixedupdate_frame_id = -1;
}

TEST(TweenMgrTest, TheQueueSavesAndLoadsBack)
{
    TweenScene scene;
    TweenInfo a = TweenScene::Make(std::wstring(L"a"), TweenType::VarChange, {0}, {10}, 100);
    TweenInfo b = TweenScene::Make(std::wstring(L"b"), TweenType::VarChange, {3}, {1}, 50, TweenMethod::InExpo);
    // A tween saved halfway has to come back with its passed time, or it would start over after
    // loading.
    b.passed_ms = 12.5;
    scene.tweens().QueueTween(a);
    scene.tweens().QueueTween(b);

    pugi::xml_document doc;
    pugi::xml_node slot = doc.append_child("slot");
    EXPECT_TRUE(scene.tweens().SaveToData(slot));
    CTweenMgr loaded;
    EXPECT_TRUE(loaded.CreateFromData(slot));
    EXPECT_TRUE(loaded == scene.tweens());

    Testing::CheckCapture capture;
    pugi::xml_node empty = doc.append_child("empty");
    EXPECT_FALSE(loaded.CreateFromData(empty));
    EXPECT_EQ(capture.Checks(), 1);
    // Without a saved list the load fails before it touches the queue, so the two tweens loaded
    // earlier are still there.
    EXPECT_EQ(loaded.Queue().size(), 2u);

    // A bad tween stops the reading; those before it stay.
    pugi::xml_node bad = doc.append_child("bad");
    pugi::xml_node list = NHelperXML::appendChild(bad, L"CTweenMgr");
    a.SaveToData(list);
    NHelperXML::appendChild(list, L"Other");
    b.SaveToData(list);
    EXPECT_FALSE(loaded.CreateFromData(bad));
    // Once a list is found, the old queue is dropped. The reading then takes tween a, stops at the
    // foreign element and does not reach b, so one tween is left and not three or four.
    ASSERT_EQ(loaded.Queue().size(), 1u);
    EXPECT_EQ(loaded.Queue().front(), a);
}

}  // namespace
}  // namespace zav
