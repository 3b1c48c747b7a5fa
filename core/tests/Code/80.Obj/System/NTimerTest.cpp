// The timer's clock on the script host's fake clock: when it fires, what holds it, and what a scene
// save and load keeps. The command's own rows are in the command tests (87.CmdHandlers).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/System/Timer/NTimer.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/CheckCapture.h"
#include "TimerLoopCheckerHost.h"

namespace zav {
namespace {

using Testing::TimerLoopCheckerHost;

// Each firing adds one to "ticks".
class NTimerTest : public ::testing::Test {
protected:
    // The counter has to exist before a timer is made, because each firing reads ticks in order to
    // add one to it.
    void SetUp() override
    {
        ASSERT_TRUE(host.StartEmpty());
        ASSERT_EQ(host.Run(L"temp_globalvar ticks = 0"), CommandResult::success);
    }

    std::string Ticks() const { return host.Text(L"ticks"); }
    // Looks the timer up by name on each call, so after a load it reads the object that now bears
    // the name. A timer of that name must exist, since the found pointer is dereferenced at once.
    static sTimer& Record(const wchar_t* name) { return TimerLoopCheckerHost::Find<NTimer>(name)->GetState(); }

    TimerLoopCheckerHost host;
};

TEST_F(NTimerTest, AOnceTimerFiresInTheStepThatReachesItsDurationThenEnds)
{
    ASSERT_EQ(host.Run(L"timer t 1000 \"temp_globalvar ticks = ticks + 1\""), CommandResult::success);
    // Holding the object keeps its record readable after the timer has ended, which the checks on
    // passed_ms and the run state below depend on.
    const std::shared_ptr<NTimer> timer = TimerLoopCheckerHost::Find<NTimer>(L"t");
    ASSERT_TRUE(timer);
    host.Step(400);
    host.Step(400);
    EXPECT_EQ(Ticks(), "0");
    EXPECT_DOUBLE_EQ(timer->GetState().passed_ms, 800.0);
    // The clock goes from 800 to 1200 and so passes the duration of 1000. That gives one firing,
    // and the 200 ms left over are not kept.
    host.Step(400);
    EXPECT_EQ(Ticks(), "1");
    // What the step brought beyond the duration is dropped.
    EXPECT_DOUBLE_EQ(timer->GetState().passed_ms, 0.0);
    EXPECT_TRUE(is_terminated_state(timer->GetRunState()));
    // Another 2000 ms is twice the duration, so a timer that still ran after its end would show up
    // here as further ticks.
    host.Steps(5, 400);
    EXPECT_EQ(Ticks(), "1");
}

TEST_F(NTimerTest, ARepeatingTimerFiresOncePerPeriodAndOneOfDurationZeroOnEveryStep)
{
    ASSERT_EQ(host.Run(L"timer t2 250 repeat \"temp_globalvar ticks = ticks + 1\""), CommandResult::success);
    // Twenty steps of 50 ms make 1000 ms, which is four periods of 250. The last step ends exactly
    // on a firing, so the long steps that follow start from a clock at zero.
    host.Steps(20, 50);
    EXPECT_EQ(Ticks(), "4");
    // Each 600 ms step spans more than two periods but adds one tick, which takes the count from 4
    // to 7.
    host.Steps(3, 600);
    EXPECT_EQ(Ticks(), "7") << "one firing per step, however long";

    // The timer t2 is still repeating and writes to ticks, so the timer of duration zero gets a
    // counter of its own.
    ASSERT_EQ(host.Run(L"temp_globalvar zero = 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"timer t0 0 repeat \"temp_globalvar zero = zero + 1\""), CommandResult::success);
    host.Steps(5, 2);
    // The addition runs one update itself: it fires there too.
    EXPECT_EQ(host.Text(L"zero"), "6");
}

TEST_F(NTimerTest, ItHoldsOutsidePlayModeUnderAnotherScreenSpaceAndWhilePausedThenCountsOn)
{
    struct Case {
        const char* what;
        std::function<void()> hold;
        std::function<void()> release;
    };
    // A lambda cannot capture the fixture's member by name, so this local reference stands in for
    // it. The ASSERT macros inside the lambdas leave only the lambda when they fail, not the test.
    TimerLoopCheckerHost& h = host;
    const Case cases[] = {
        {"outside play mode", [&h] { h.Core().gameplaymode = false; }, [&h] { h.Core().gameplaymode = true; }},
        {"another screen space on top", [&h] { ASSERT_EQ(h.Run(L"screenSpaceStart sub"), CommandResult::success); },
         [&h] { ASSERT_EQ(h.Run(L"screenSpaceFin sub"), CommandResult::success); }},
        {"paused", [&h] { ASSERT_EQ(h.Run(L"pause t2"), CommandResult::success); },
         [&h] { ASSERT_EQ(h.Run(L"play t2"), CommandResult::success); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends on a firing that leaves ticks at 1, so the counter goes back to zero
        // before the name t2 is used again.
        ASSERT_EQ(host.Run(L"temp_globalvar ticks = 0"), CommandResult::success);
        ASSERT_EQ(host.Run(L"timer t2 1000 repeat \"temp_globalvar ticks = ticks + 1\""), CommandResult::success);
        host.Steps(3, 200);
        c.hold();
        // Ten steps of 200 ms are two whole periods. If the hold let time through, the clock would
        // move off 600 and ticks would rise.
        host.Steps(10, 200);
        EXPECT_DOUBLE_EQ(Record(L"t2").passed_ms, 600.0);
        EXPECT_EQ(Ticks(), "0");
        c.release();
        // The 2000 ms spent on hold are not made up afterwards: the clock goes from 600 to 800,
        // and the next step reaches 1000 and fires.
        host.Step(200);
        EXPECT_DOUBLE_EQ(Record(L"t2").passed_ms, 800.0);
        host.Step(200);
        EXPECT_EQ(Ticks(), "1");
    }
}

TEST_F(NTimerTest, SkippingTextNeitherSpeedsATimerUpNorFiresIt)
{
    ASSERT_EQ(host.Run(L"timer t 1000 \"temp_globalvar ticks = ticks + 1\""), CommandResult::success);
    // Four steps of 200 ms stop short of the duration on purpose. Any speeding up by the skip mode
    // would put the clock above 800 or fire the command.
    host.Sys().sysTextReadMethod = TextReadMethod::read_skip;
    host.Steps(4, 200);
    EXPECT_DOUBLE_EQ(Record(L"t").passed_ms, 800.0);
    EXPECT_EQ(Ticks(), "0");
}

// The timer is made by a script that ends before the saves; its duration reads that script's
// variable, and its command is wholly quoted.
TEST_F(NTimerTest, TwoSceneSavesAndLoadsKeepWhatWasWrittenAndFireNothing)
{
    // The quotes pass through two layers of escaping. The script file holds "\"quoted line\"", and
    // the timer keeps the command as "quoted line" with its own quotes still around it.
    host.WriteScript("maker.txt", "var period = 1000\n"
                                  "timer t period repeat \"\\\"quoted line\\\"\"\n");
    ASSERT_EQ(host.RunFetched(L"script maker.txt"), CommandResult::success);
    // The main script lists the branch scripts it waits for. Once the list is empty, maker.txt has
    // ended and the scene can be saved without it.
    ASSERT_TRUE(host.StepUntil([&] { return host.Main()->waiting_for_branch_script_ids.empty(); }));
    ASSERT_TRUE(TimerLoopCheckerHost::Find<NTimer>(L"t"));
    // Half way to the first firing from where the steps left the clock, however many the script's
    // fetch took.
    const double half = (1000.0 - Record(L"t").passed_ms) / 2.0;
    // A positive half makes sure that the step below moves the clock and still stays short of a
    // firing. With 40 ms passed, for example, half is 480 and the clock stops at 520.
    ASSERT_GT(half, 0.0);
    const double passed = Record(L"t").passed_ms + half;
    host.Step(half);
    ASSERT_DOUBLE_EQ(Record(L"t").passed_ms, passed);

    Testing::CheckCapture log;
    // The second cycle saves what the first load built, so a quote or value lost or altered in one
    // trip is carried into the next and shows there.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        host.SaveAndLoadScene();
        const std::shared_ptr<NTimer> loaded = TimerLoopCheckerHost::Find<NTimer>(L"t");
        ASSERT_TRUE(loaded);
        const sTimer& record = loaded->GetState();
        EXPECT_EQ(record.exec_cmd, L"\"quoted line\"");
        EXPECT_EQ(record.duration_ms_eval_expression, L"period");
        EXPECT_TRUE(record.repeat);
        EXPECT_FLOAT_EQ(static_cast<float>(record.duration_ms), 1000.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(record.passed_ms), static_cast<float>(passed));
    }
    // A step of zero length updates the loaded timer without giving it time, so its clock has to
    // stay where the save left it.
    host.Step(0);
    EXPECT_FLOAT_EQ(static_cast<float>(Record(L"t").passed_ms), static_cast<float>(passed));
    EXPECT_EQ(log.Count("quoted line"), 0);
    EXPECT_EQ(log.Checks(), 0);
}

TEST_F(NTimerTest, AnExpressionThatStopsGivingANumberKeepsTheLastDurationAndIsReportedOnce)
{
    ASSERT_EQ(host.Run(L"temp_globalvar period = 300"), CommandResult::success);
    ASSERT_EQ(host.Run(L"timer t period repeat \"temp_globalvar ticks = ticks + 1\""), CommandResult::success);
    host.Steps(3, 100);
    EXPECT_EQ(Ticks(), "1");
    // Without the variable the expression gives no number any more, while the timer goes on with
    // the 300 ms it last worked out.
    ASSERT_EQ(host.Run(L"eraseVars period"), CommandResult::success);
    host.ClearLog();
    // Fifteen steps of 100 ms are five periods of 300, so ticks goes from 1 to 6. The log was
    // cleared just before, so the single report counted below covers all fifteen steps.
    host.Steps(15, 100);
    EXPECT_EQ(Ticks(), "6");
    EXPECT_DOUBLE_EQ(Record(L"t").duration_ms, 300.0);
    EXPECT_EQ(host.LogCount("period does not evaluate to duration for timer: t"), 1);
}

}  // namespace
}  // namespace zav
