// Close requests reaching the shell as SDL_QUIT, as the window's close button sends it (SIGINT and
// SIGTERM go their own way: PlayerEndsOnRequest).
#include <SDL.h>

#include <gtest/gtest.h>

#include "App/SDL/App.h"
#include "App/SDL/ShellTest.h"
#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

class ShellCloseTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CVNLayerMgr::GetInstance()._events = {};
        // The loop's update step would handle the queued requests at once; the tests do it.
        CVNLayerMgr::GetInstance()._enabled = false;
    }
    void TearDown() override
    {
        if (CVNLayerMgr::Exists()) {
            CVNLayerMgr::GetInstance()._events = {};
            CVNLayerMgr::GetInstance()._enabled = true;
            CVNLayerMgr::GetInstance().SetScriptEvent(L"close_signal", 1, L"");
        }
        CoreHelper::CoreVars().gameover = false;
    }

    static void PushQuit()
    {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&quit), 1);
    }
    static std::size_t QueuedEngineEvents() { return CVNLayerMgr::GetInstance()._events.size(); }
};

// The close button is the player's input: a lock holds it, and the next press once the game has
// unlocked input (its load event does) ends the game.
TEST_F(ShellCloseTest, ARequestWhileInputIsLockedIsIgnoredAndTheNextOneUnlockedEndsTheGame)
{
    CoreHelper::SysVars().input_locked.getCurValMod().value() = true;
    LogCapture log;
    PushQuit();
    EXPECT_TRUE(Shell().mainLoopIteration());
    CoreHelper::SysVars().input_locked.getCurValMod().value() = false;

    EXPECT_EQ(log.Count("exitEvent"), 0);
    EXPECT_EQ(QueuedEngineEvents(), 0u);
    EXPECT_FALSE(CoreHelper::CoreVars().gameover.load());

    PushQuit();
    EXPECT_TRUE(Shell().mainLoopIteration());
    ASSERT_EQ(QueuedEngineEvents(), 1u);
    CVNLayerMgr::GetInstance().ProcessEvents();
    EXPECT_TRUE(CoreHelper::CoreVars().gameover.load());
}

TEST_F(ShellCloseTest, AHandledRequestRunsTheScriptEventAndTheNextOneWaits)
{
    CVNLayerMgr::GetInstance().SetScriptEvent(L"close_signal", 1, L"probe_close");
    PushQuit();
    PushQuit();
    EXPECT_TRUE(Shell().mainLoopIteration());
    ASSERT_EQ(QueuedEngineEvents(), 2u);

    CVNLayerMgr::GetInstance().ProcessEvents();
    EXPECT_FALSE(CoreHelper::CoreVars().gameover.load());
    EXPECT_EQ(QueuedEngineEvents(), 1u);
    bool queued = false;
    for (const auto& temporary : CParserMgr::GetInstance().GetTemporaries())
        queued = queued || temporary.source == L"event: 'close_signal' type: '1'";
    EXPECT_TRUE(queued);
    CParserMgr::GetInstance().DropTemporaries();
}

TEST_F(ShellCloseTest, TwoUnhandledRequestsInOneStepAreBothConsumed)
{
    PushQuit();
    PushQuit();
    EXPECT_TRUE(Shell().mainLoopIteration());
    ASSERT_EQ(QueuedEngineEvents(), 2u);
    CVNLayerMgr::GetInstance().ProcessEvents();
    EXPECT_EQ(QueuedEngineEvents(), 0u);
    EXPECT_TRUE(CoreHelper::CoreVars().gameover.load());
}

TEST_F(ShellCloseTest, WithoutSystemVariablesARequestCountsAsUnlocked)
{
    auto states = std::move(CoreMgr::GetInstance().vnstates);
    CoreMgr::GetInstance().vnstates.clear();
    CheckCapture capture;
    App::ExitEvent request;
    Shell().exitEvent(request);
    CoreMgr::GetInstance().vnstates = std::move(states);

    EXPECT_EQ(capture.Checks(), 0);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_EQ(QueuedEngineEvents(), 1u);
}

}  // namespace
}  // namespace zav::Testing
