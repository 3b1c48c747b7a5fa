// The variable checker on the script host's fake clock: when its command runs, with which value, what
// holds it, how its command is formatted, and what a scene save and load keeps. The command's own
// refusals are in the command tests (87.CmdHandlers).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/80.Obj/System/VarChecker/NVarChecker.h"
#include "Support/CheckCapture.h"
#include "Support/LogCommand.h"
#include "TimerLoopCheckerHost.h"

namespace zav {
namespace {

using Testing::TimerLoopCheckerHost;

// Checker "c" stores each value it sees in "seen" and counts its runs in "runs".
class NVarCheckerTest : public ::testing::Test {
protected:
    // All three variables exist before any checker does: x is what gets watched, and the command
    // needs runs in order to add to it.
    void SetUp() override
    {
        ASSERT_TRUE(host.StartEmpty());
        for (const wchar_t* line : {L"temp_globalvar x = 5", L"temp_globalvar runs = 0", L"temp_globalvar seen = 0"})
            ASSERT_EQ(host.Run(line), CommandResult::success);
    }

    // The first run is queued: a line that no script is parsing runs in the next update step.
    void StartCounting()
    {
        // The braces take the text of the value and the bar separates two commands. With x at 5
        // the line that runs is: temp_globalvar seen = 5.000000 | temp_globalvar runs = runs + 1.
        ASSERT_EQ(host.Run(L"varChecker c x \"temp_globalvar seen = {} | temp_globalvar runs = runs + 1\""),
                  CommandResult::success);
        host.Step();
        ASSERT_EQ(host.Text(L"runs"), "1");
    }
    // A fixed step looks, the next update step runs what it found.
    void StepFixedThenUpdate()
    {
        // The order matters: a caller that stopped after this fixed step would still read the old
        // run count, because the command is only queued by then.
        host.Step(20);
        host.Step(2);
    }
    std::string Runs() const { return host.Text(L"runs"); }

    TimerLoopCheckerHost host;
};

TEST_F(NVarCheckerTest, TheCommandRunsWithTheValueWithinTheScriptLineAndAfterEachChangeOfItsText)
{
    {
        // The block ends the log capture before the counting part begins, which needs no log
        // command.
        Testing::LogCommand log;
        host.WriteScript("watch.txt", "varChecker logger x \"log {}\"\nlog next line\n");
        ASSERT_EQ(host.RunFetched(L"script watch.txt"), CommandResult::success);
        // The value comes before "next line", so the checker's first run happened inside the
        // script's own line and was not put off to a later step.
        EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"5.000000", L"next line"}));
        EXPECT_EQ(log.entries.front().source, L"obj: 'logger'");
    }

    StartCounting();
    EXPECT_EQ(host.Text(L"seen"), "5.000000");
    ASSERT_EQ(host.Run(L"temp_globalvar x = 6"), CommandResult::success);
    host.Step(20);
    EXPECT_EQ(Runs(), "1") << "found in the fixed step, run in the next update step";
    host.Step(2);
    EXPECT_EQ(Runs(), "2");
    EXPECT_EQ(host.Text(L"seen"), "6.000000");
    // Three more fixed steps see x still at 6, so a checker that ran on every look instead of on a
    // change would raise the count here.
    host.Steps(3, 20);
    EXPECT_EQ(Runs(), "2");
}

TEST_F(NVarCheckerTest, AValueWhoseTextStaysTheSameRunsNothing)
{
    struct Case {
        const char* what;
        std::vector<const wchar_t*> lines;
    };
    // Each case leaves x with the text 5.000000, which is the start the next one needs. In the
    // second case 7 is gone again before a fixed step can look, and in the third only the kind of
    // the variable changes.
    const Case cases[] = {
        {"the same value again", {L"temp_globalvar x = 5"}},
        {"a change and its change back within one fixed step", {L"temp_globalvar x = 7", L"temp_globalvar x = 5"}},
        {"the number 5 becoming the text 5.000000", {L"eraseVars x", L"temp_globalvar x = \"5.000000\""}},
    };
    StartCounting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const wchar_t* line : c.lines)
            ASSERT_EQ(host.Run(line), CommandResult::success);
        StepFixedThenUpdate();
        EXPECT_EQ(Runs(), "1");
    }
}

TEST_F(NVarCheckerTest, UnderAnotherScreenSpaceNothingRunsAndItsReturnRunsOnceWithTheLatestValue)
{
    StartCounting();
    ASSERT_EQ(host.Run(L"screenSpaceStart sub"), CommandResult::success);
    // Both values get a fixed step and an update step of their own, so a checker that was not held
    // would have run twice by the end of the loop.
    for (const wchar_t* line : {L"temp_globalvar x = 8", L"temp_globalvar x = 9"}) {
        ASSERT_EQ(host.Run(line), CommandResult::success);
        StepFixedThenUpdate();
    }
    EXPECT_EQ(Runs(), "1");
    ASSERT_EQ(host.Run(L"screenSpaceFin sub"), CommandResult::success);
    StepFixedThenUpdate();
    // The extra steps would bring out a late second run for the value 8. Only the difference
    // between the last value seen, 5, and the present 9 counts.
    host.Steps(3, 20);
    EXPECT_EQ(Runs(), "2");
    EXPECT_EQ(host.Text(L"seen"), "9.000000");
}

TEST_F(NVarCheckerTest, PauseDoesNotReachAChecker)
{
    StartCounting();
    // The command succeeds on a checker, yet the change from 5 to 6 below is found and run as
    // usual.
    ASSERT_EQ(host.Run(L"pause c"), CommandResult::success);
    ASSERT_EQ(host.Run(L"temp_globalvar x = 6"), CommandResult::success);
    StepFixedThenUpdate();
    EXPECT_EQ(Runs(), "2");
}

TEST_F(NVarCheckerTest, AStrayBraceRunsTheCommandUnformattedAndDoubledBracesBecomeSingle)
{
    Testing::LogCommand log;
    host.ClearLog();
    ASSERT_EQ(host.Run(L"varChecker stray x \"log {\""), CommandResult::success);
    // The report is there before any step, so the formatting is tried as the checker is added,
    // while the command itself waits for the step below.
    EXPECT_EQ(host.LogCount("could not format: 'log {'"), 1);
    ASSERT_EQ(host.Run(L"varChecker braces x \"log {{x}} {}\""), CommandResult::success);
    host.Step();
    // The count stays at 1: the doubled braces format without a report, and running the stray
    // command adds none.
    EXPECT_EQ(host.LogCount("could not format"), 1);
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"{", L"{x} 5.000000"}));
}

TEST_F(NVarCheckerTest, SavesAndLoadsKeepTheLastValueAndTheCommandAsWrittenAndRunNothing)
{
    StartCounting();
    // The escaped quotes make the stored command one wholly quoted text, which a save must not
    // strip or escape once more.
    ASSERT_EQ(host.Run(L"varChecker quoted x \"\\\"temp_globalvar seen = {}\\\"\""), CommandResult::success);
    ASSERT_EQ(host.Run(L"temp_globalvar x = 6"), CommandResult::success);
    StepFixedThenUpdate();
    ASSERT_EQ(Runs(), "2");

    Testing::CheckCapture log;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        host.SaveAndLoadScene();
        const std::shared_ptr<NVarChecker> quoted = TimerLoopCheckerHost::Find<NVarChecker>(L"quoted");
        ASSERT_TRUE(quoted);
        EXPECT_EQ(quoted->Command(), L"\"temp_globalvar seen = {}\"");
        EXPECT_EQ(quoted->Expression(), L"x");
        EXPECT_EQ(quoted->PreviousValue(), L"6.000000");
    }
    // The value of x is still 6 and matches the restored previous value. A loaded checker that had
    // lost it would take 6 for a change and run again.
    host.Steps(3, 20);
    EXPECT_EQ(Runs(), "2");
    // A real change after the loads shows that the rebuilt checker c still watches x and still has
    // its command.
    ASSERT_EQ(host.Run(L"temp_globalvar x = 7"), CommandResult::success);
    StepFixedThenUpdate();
    EXPECT_EQ(Runs(), "3");
    EXPECT_EQ(log.Checks(), 0);
}

}  // namespace
}  // namespace zav
