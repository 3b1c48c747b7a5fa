// A script line with the '.' prefix waits for the tween it started, until the tween or its object ends.
#include <gtest/gtest.h>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/Commands/Command.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/LogCommand.h"
#include "Support/ScriptHost.h"
#include "Support/TweenScene.h"

namespace zav {
namespace {

// "tween" pushes a 1000 ms move on "fader" (and with "two" a second one of 500 ms); "log" records.
class TweenSyncTest : public ::testing::Test {
protected:
    // The "tween" command is registered after host.Start and before the first Step, so it is known
    // by the time the script reaches its first line. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void Start(const char* script)
    {
        ASSERT_TRUE(host.Start(script));
        fader = std::make_shared<Testing::TweenObj>(L"fader");
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(fader));
        log.emplace();
        registration.emplace(CCommandMgr::GetInstance().RegisterCommandForTest(std::make_shared<NCommand>(
            L"tween",
            [this](const ParseInfo& info) {
                TweenInfo first = Testing::TweenScene::Make(fader.get(), TweenType::MoveX, {0}, {100}, 1000);
                fader->Ctrl().PushTween(first);
                // The command name is itself a token: ".tween" gives one token and one tween,
                // ".tween two" gives two of each.
                if (info.tokens.size() > 1) {
                    TweenInfo second = Testing::TweenScene::Make(fader.get(), TweenType::MoveY, {0}, {100}, 500);
                    fader->Ctrl().PushTween(second);
                }
                return CommandResult::success;
            },
            std::vector<std::wstring>{}, 1, -1, 0)));
    }

    ParserState State() { return host.Main()->getParserState(); }

    // Members are destroyed in reverse order, so the registration goes first, while the fader and
    // host that its lambda reaches through this are still alive.
    Testing::ScriptHost host;
    std::shared_ptr<Testing::TweenObj> fader;
    std::optional<Testing::LogCommand> log;
    std::optional<CCommandMgr::TestCommandRegistration> registration;
};

TEST_F(TweenSyncTest, TheScriptWaitsUntilTheTweenEnds)
{
    Start(".tween\nlog after\n");
    host.Step(10);
    EXPECT_EQ(State(), ParserState::WAIT_CMDFIN);
    EXPECT_EQ(host.LogCount("sync tween on: 'fader'"), 1) << host.Log();
    ASSERT_EQ(fader->Ctrl().Tweens().size(), 1u);
    EXPECT_TRUE(fader->Ctrl().Tweens().front().isSyncCmd);

    // With the first step this makes 10 + 50 * 10 = 510 ms, about half of the tween, so "log" must
    // not have run. The 55 steps below bring it to 1060 ms, past the 1000 ms end.
    host.Steps(50, 10);
    EXPECT_EQ(State(), ParserState::WAIT_CMDFIN);
    EXPECT_TRUE(log->entries.empty());
    host.Steps(55, 10);
    EXPECT_FALSE(fader->Ctrl().IsTweening());
    EXPECT_NE(State(), ParserState::WAIT_CMDFIN);
    EXPECT_EQ(log->Texts(), (std::vector<std::wstring>{L"after"}));
    EXPECT_EQ(host.LogCount("[CTweenMgr::execTween] SYNC_EXEC COMPLETE. name: 'fader'"), 1);
}

TEST_F(TweenSyncTest, OnlyTheLinesFirstTweenIsSynchronous)
{
    Start(".tween two\nlog after\n");
    host.Step(10);
    EXPECT_EQ(State(), ParserState::WAIT_CMDFIN);
    const auto& tweens = fader->Ctrl().Tweens();
    ASSERT_EQ(tweens.size(), 2u);
    EXPECT_TRUE(tweens.front().isSyncCmd);
    EXPECT_FALSE(tweens.back().isSyncCmd);
    // The tween that nobody waits for still records which script started it.
    EXPECT_EQ(tweens.back().source_script_id, host.Main()->unique_id);
    // The shorter tween ends first and releases nothing.
    host.Steps(60, 10);
    // 610 ms have been stepped: the 500 ms MoveY is over while the synchronous 1000 ms MoveX still
    // holds the script.
    EXPECT_EQ(State(), ParserState::WAIT_CMDFIN);
}

TEST_F(TweenSyncTest, EndingTheObjectLetsTheScriptGoOnAtOnce)
{
    Start(".tween\nlog after\n");
    host.Step(10);
    ASSERT_EQ(State(), ParserState::WAIT_CMDFIN);
    EXPECT_TRUE(fader->Destroy());
    // The state changes inside Destroy, before any further step; the next script line itself runs
    // only in the step below.
    EXPECT_EQ(State(), ParserState::PARSE_CONT);
    EXPECT_EQ(host.LogCount("[CTweenCtrl::Release] obj: 'fader' releasing paser sync wait state due to destruction."), 1);
    host.Step(10);
    EXPECT_EQ(log->Texts(), (std::vector<std::wstring>{L"after"}));
}

TEST_F(TweenSyncTest, ClearingTheTweensLetsTheScriptGoOn)
{
    // Mended: the waiting script would otherwise wait for good.
    Start(".tween\nlog after\n");
    host.Step(10);
    ASSERT_EQ(State(), ParserState::WAIT_CMDFIN);
    fader->Ctrl().ClearTweens();
    // Clearing frees the parser within the call too, though the object lives on and the tween
    // never reached its end.
    EXPECT_EQ(State(), ParserState::PARSE_CONT);
    host.Step(10);
    EXPECT_EQ(log->Texts(), (std::vector<std::wstring>{L"after"}));
}

}  // namespace
}  // namespace zav
