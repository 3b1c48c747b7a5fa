// The state loop's script on the script host's fake clock: where it starts, how a state change
// moves it, what holds it, and how it lives through a clear and through a scene replaced by a load.
// The command's refusals are in the command tests (87.CmdHandlers).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Code/80.Obj/System/StateLoop/NStateLoop.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Support/CheckCapture.h"
#include "TimerLoopCheckerHost.h"

namespace zav {
namespace {

using Testing::TimerLoopCheckerHost;

// One section per state; each counts its runs and waits for a state change, but "once", which runs
// off the end of the script. Line numbers: st_idle 1, st_walk 4, st_ 7, st_once 10.
constexpr const char* kLoopScript = "bookmark st_idle who\n"
                                    "temp_globalvar idle_runs = idle_runs + 1\n"
                                    "wait stateUpdate\n"
                                    "bookmark st_walk who\n"
                                    "temp_globalvar walk_runs = walk_runs + 1\n"
                                    "wait stateUpdate\n"
                                    "bookmark st_ who\n"
                                    "temp_globalvar plain_runs = plain_runs + 1\n"
                                    "wait stateUpdate\n"
                                    "bookmark st_once who\n"
                                    "temp_globalvar once_runs = once_runs + 1\n";

class NStateLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.WriteScript("loop.txt", kLoopScript);
        ASSERT_TRUE(host.StartEmpty());
        for (const wchar_t* line : {L"temp_globalvar idle_runs = 0", L"temp_globalvar walk_runs = 0",
                                    L"temp_globalvar plain_runs = 0", L"temp_globalvar once_runs = 0",
                                    L"empty hero 0 0 1"})
            ASSERT_EQ(host.Run(line), CommandResult::success);
    }

    void StartLoop(const std::wstring& initial = L" idle")
    {
        ASSERT_EQ(host.RunFetched(L"stateLoop hero Scripts/loop.txt st_" + initial), CommandResult::success);
    }
    // One fixed step hands the start line over, the next update step runs it.
    void StepFixedThenUpdate()
    {
        host.Step(20);
        host.Step(2);
    }

    static std::shared_ptr<Parser> Script()
    {
        return CParserMgr::GetInstance().GetParserWithCustomId_Optional(L"hero");
    }
    static std::shared_ptr<NStateLoop> Loop() { return TimerLoopCheckerHost::Find<NStateLoop>(L"hero_loop"); }

    TimerLoopCheckerHost host;
};

TEST_F(NStateLoopTest, TheScriptStartsAtTheStateBookmarkAndAStateChangeMovesIt)
{
    StartLoop();
    EXPECT_FALSE(Script()) << "nothing starts before a fixed step";
    StepFixedThenUpdate();
    const std::shared_ptr<Parser> script = Script();
    ASSERT_TRUE(script);
    EXPECT_EQ(host.Text(L"idle_runs"), "1");
    EXPECT_EQ(host.VarText(L"who", script.get()), "hero");
    EXPECT_EQ(script->getParserState(), ParserState::WAIT_STATE_UPDATE);

    ASSERT_EQ(host.Run(L"state hero walk"), CommandResult::success);
    EXPECT_EQ(script->readlineno, 4);
    EXPECT_EQ(script->getParserState(), ParserState::PARSE_CONT);
    EXPECT_EQ(Loop()->GetStateName(), L"walk");
    host.Step(2);
    EXPECT_EQ(host.Text(L"walk_runs"), "1");

    // The same state again changes nothing.
    ASSERT_EQ(host.Run(L"state hero walk"), CommandResult::success);
    EXPECT_EQ(script->getParserState(), ParserState::WAIT_STATE_UPDATE);
    EXPECT_EQ(script->readlineno, 6);

    // A state without a bookmark leaves the script, and so the state, where they were.
    host.ClearLog();
    ASSERT_EQ(host.Run(L"state hero run"), CommandResult::success);
    EXPECT_EQ(Loop()->GetStateName(), L"walk");
    EXPECT_EQ(script->readlineno, 6);
    EXPECT_EQ(host.LogCount("bookmark: 'st_run' does not exist"), 1);
    EXPECT_EQ(Script(), script);
}

TEST_F(NStateLoopTest, PausingOrCoveringTheLoopHoldsItsScriptAndItsReturnResumesIt)
{
    struct Case {
        const char* what;
        const wchar_t* hold;
        const wchar_t* release;
    };
    const Case cases[] = {
        {"paused", L"pause hero_loop", L"play hero_loop"},
        {"its parent paused", L"pause hero", L"play hero"},
        {"another screen space on top", L"screenSpaceStart sub", L"screenSpaceFin sub"},
    };
    StartLoop();
    StepFixedThenUpdate();
    const std::shared_ptr<Parser> script = Script();
    ASSERT_TRUE(script);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(host.Run(c.hold), CommandResult::success);
        EXPECT_TRUE(script->allow_parse.getCurVal()) << "until the next fixed step";
        host.Step(20);
        EXPECT_FALSE(script->allow_parse.getCurVal());
        ASSERT_EQ(host.Run(c.release), CommandResult::success);
        host.Step(20);
        EXPECT_TRUE(script->allow_parse.getCurVal());
        EXPECT_EQ(Script(), script);
    }
}

TEST_F(NStateLoopTest, AScriptThatRunsOffItsEndStartsAgainAtTheCurrentStateAndFourTokensStartAtThePrefix)
{
    StartLoop(L" once");
    ASSERT_TRUE(host.StepUntil([] { return Script() != nullptr; }));
    ASSERT_TRUE(host.StepUntil([&] { return host.Text(L"once_runs") == "3"; }));
    EXPECT_EQ(host.Text(L"idle_runs"), "0");

    ASSERT_TRUE(Loop()->Destroy());
    host.Steps(3);
    ASSERT_EQ(host.Run(L"empty walker 0 0 1"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"stateLoop walker Scripts/loop.txt st_"), CommandResult::success);
    ASSERT_TRUE(host.StepUntil([&] { return host.Text(L"plain_runs") == "1"; }));
}

// The old loop object lives on after the clear (a test holds it); its end must not reach the script
// of the loop that took its parent's name.
TEST_F(NStateLoopTest, AfterAClearTheNewLoopsScriptOutlivesTheOldLoopObject)
{
    StartLoop();
    StepFixedThenUpdate();
    std::shared_ptr<NStateLoop> old = Loop();
    const std::shared_ptr<Parser> oldScript = Script();
    ASSERT_TRUE(old && oldScript);

    ASSERT_TRUE(host.StepUntil([&] { return host.Run(L"clear") == CommandResult::success; }));
    EXPECT_EQ(oldScript->getParserState(), ParserState::PARSE_SCRIPT_FIN) << "ending a loop in play ends its script";
    host.Steps(2);
    ASSERT_EQ(host.Run(L"empty hero 0 0 1"), CommandResult::success);
    StartLoop(L" walk");
    ASSERT_TRUE(host.StepUntil([&] { return host.Text(L"walk_runs") == "1"; }));
    const std::shared_ptr<Parser> script = Script();
    ASSERT_TRUE(script);
    EXPECT_NE(script, oldScript);

    old.reset();
    host.Steps(5);
    EXPECT_EQ(Script(), script);
    EXPECT_EQ(script->getParserState(), ParserState::WAIT_STATE_UPDATE);
}

TEST_F(NStateLoopTest, ASceneReplacedAsALoadDoesKeepsTheScriptRunningAndRestoresTheState)
{
    StartLoop();
    StepFixedThenUpdate();
    ASSERT_EQ(host.Run(L"state hero walk"), CommandResult::success);
    host.Step(2);
    const std::shared_ptr<Parser> script = Script();
    ASSERT_TRUE(script);

    Testing::CheckCapture log;
    host.SaveAndLoadScene();
    const std::shared_ptr<NStateLoop> loaded = Loop();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetStateName(), L"walk");
    host.Steps(5, 20);
    EXPECT_EQ(Script(), script);
    EXPECT_EQ(script->getParserState(), ParserState::WAIT_STATE_UPDATE);
    ASSERT_EQ(host.Run(L"state hero idle"), CommandResult::success);
    host.Step(2);
    EXPECT_EQ(host.Text(L"idle_runs"), "2");
    EXPECT_EQ(log.Checks(), 0);
}

}  // namespace
}  // namespace zav
