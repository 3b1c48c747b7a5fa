/*
 * Checks the layer manager's event queue and its per-step text reading by calling ProcessEvents
 * and Update by hand on a started headless game. The event fixture replaces the system-variable
 * save with a counter and then starts the layer; the text fixture adds one frame, which leaves the
 * main script stopped at its first wait. Results are read from shared engine state: the game-over
 * flag, the parser manager's temporary lines, the script's logged lines and the failed-check
 * total.
 */
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VNLayerMgr/LayerGame.h"
#include "Code/90.Utility/Check.h"
#include "Support/FakeClock.h"
#include "Support/LogCapture.h"

namespace zav::Testing {
namespace {

class VNLayerMgrEventsTest : public LayerGameTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because it creates the game-state manager and writes
        // main.txt, the script that the settings name for the start.
        LayerGameTest::SetUp();
        game.SwapHandler(CCommandMgr::GetInstance().Commands().saveSystemVars, [this](const ParseInfo&) {
            ++systemVarSaves;
            return CommandResult::success;
        });
        WriteSettings("");
        ASSERT_TRUE(Init());
    }

    size_t QueuedTemporaries() const { return CParserMgr::GetInstance().GetTemporaries().size(); }

    int systemVarSaves = 0;
};

// Without a handler one call drains the queue, and both requests still save the system variables,
// hence two saves for one game-over flag.
TEST_F(VNLayerMgrEventsTest, CloseRequestsWithoutAHandlerEndTheGameInOneStep)
{
    Layer().PushEvent(1);
    Layer().PushEvent(1);
    Layer().ProcessEvents();
    EXPECT_TRUE(CoreHelper::CoreVars().gameover.load());
    EXPECT_TRUE(Layer()._events.empty());
    EXPECT_EQ(systemVarSaves, 2);
}

// A handled request ends the step: of two queued requests the first call takes one and saves once,
// and the second call takes the other, bringing the count to two.
TEST_F(VNLayerMgrEventsTest, AHandledCloseRequestRunsTheHandlerAndLeavesTheRestForTheNextStep)
{
    Layer().SetScriptEvent(L"close_signal", 1, L"log closing");
    Layer().PushEvent(1);
    Layer().PushEvent(1);
    Layer().ProcessEvents();

    EXPECT_FALSE(CoreHelper::CoreVars().gameover.load());
    EXPECT_EQ(systemVarSaves, 1);
    ASSERT_EQ(QueuedTemporaries(), 1u);
    const ParseInfo_temporary& temporary = CParserMgr::GetInstance().GetTemporaries().front();
    EXPECT_EQ(temporary.source, L"event: 'close_signal' type: '1'");
    EXPECT_EQ(temporary.line, L"log closing");
    EXPECT_TRUE(temporary.block_source_parser_until_finished);
    EXPECT_EQ(Layer()._events.size(), 1u);

    Layer().ProcessEvents();
    EXPECT_TRUE(Layer()._events.empty());
    EXPECT_EQ(systemVarSaves, 2);
}

// Code 2 in the player and code 1 under app type 2 are both taken off the queue without a save, so
// an ignored event does not linger for a later step.
TEST_F(VNLayerMgrEventsTest, OnlyThePlayerHandlesCloseRequestsAndOnlyCode1Counts)
{
    Layer().PushEvent(2);
    Layer().ProcessEvents();
    CoreHelper::CoreVars().app_type = 2;
    Layer().PushEvent(1);
    Layer().ProcessEvents();
    EXPECT_FALSE(CoreHelper::CoreVars().gameover.load());
    EXPECT_EQ(systemVarSaves, 0);
    EXPECT_TRUE(Layer()._events.empty());
}

TEST_F(VNLayerMgrEventsTest, RaisingAnEventWithoutHandlerSystemVariablesOrParserIsFalse)
{
    // An empty command line counts as having no handler, even though the event is registered.
    Layer().SetScriptEvent(L"empty", 1, L"");
    EXPECT_FALSE(Layer().TriggerScriptEvent(L"close_signal", 1));
    EXPECT_FALSE(Layer().TriggerScriptEvent(L"empty", 1));
    Layer().SetScriptEvent(L"close_signal", 1, L"log closing");
    // Handlers are found by name and type together: this one is registered for type 1 and raised
    // with type 2.
    EXPECT_FALSE(Layer().TriggerScriptEvent(L"close_signal", 2));

    // As after the engine closed: no failed check, just no event.
    const long checks = FailedCheckCounts::Total();
    // The parser manager goes first and the engine states second, so that each absence is met
    // while close_signal has a valid handler.
    CParserMgr::Destroy();
    EXPECT_FALSE(Layer().TriggerScriptEvent(L"close_signal", 1));
    CoreMgr::GetInstance().vnstates.clear();
    EXPECT_FALSE(Layer().TriggerScriptEvent(L"close_signal", 1));
    EXPECT_EQ(FailedCheckCounts::Total(), checks);
}

// The main script stopped at its first "wait"; the next step may read on to "log after".
class TextReadTest : public VNLayerMgrEventsTest {
protected:
    void SetUp() override
    {
        VNLayerMgrEventsTest::SetUp();
        // This frame reads up to the first wait. No log command stands before it, so the logged
        // list is still empty when a test begins.
        game.Frame();
        ASSERT_EQ(game.Main().getParserState(), ParserState::PARSE_FIN);
    }

    static void SetFlag(const wchar_t* name, bool on)
    {
        // Replaces the whole variable, range included, so it works whether or not the start
        // already defined the name.
        CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(name, VNVar(on, VNVarRange::SYSTEM));
    }

    // The line after the wait is a log command, so any logged entry means that the stop was
    // released.
    bool ReadOn() const { return !game.logged.empty(); }
};

TEST_F(TextReadTest, SkipModeReleasesAStopInTheSameStep)
{
    SetFlag(L"vn_sysTextSkipOn", true);
    CoreHelper::SysVars().sysTextSkipMethod = 0;
    CoreHelper::SysVars().sysTextReadMethod = TextReadMethod::read_skip;
    Layer().Update(16.0);
    EXPECT_TRUE(ReadOn());
}

TEST_F(TextReadTest, NormalModeLeavesTheStop)
{
    Layer().Update(16.0);
    EXPECT_FALSE(ReadOn());
}

// With no text box there is no finished text to time from, so a single step releases the stop and
// the wait variable plays no part.
TEST_F(TextReadTest, AutoModeWithoutATextBoxReleasesAtOnce)
{
    SetFlag(L"vn_sysTextAutoOn", true);
    Layer().Update(16.0);
    EXPECT_TRUE(ReadOn());
}

struct AutoWaitCase {
    const char* label;
    // An empty optional means that the variable is erased before the case runs.
    std::optional<VNVar> wait;
    double expectedMs;
};

TEST_F(TextReadTest, AutoModeWithATextBoxWaitsTheAutoWaitFromTheFinishedText)
{
    FakeClock clock;
    CObjMgr::Create();
    auto box = std::make_shared<StateObj<sTextbox>>(NType::textbox, L"tb");
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(box));
    CoreHelper::SysVars().curUseTextboxName.setCurVal(L"tb");
    // Confirms that the box is found through the current text box name; otherwise the loop would
    // exercise the case without a box.
    ASSERT_TRUE(CoreHelper::SysVars().GetCurrentScreenspaceObj());
    SetFlag(L"vn_sysTextAutoOn", true);

    const AutoWaitCase cases[] = {
        {"4500", VNVar(4500.0f, VNVarRange::SYSTEM), 4500.0},
        {"2000", VNVar(2000.0f, VNVarRange::SYSTEM), 2000.0},
        // A corrupt value must not fail in every step: the default applies.
        {"text", VNVar(std::wstring(L"soon"), VNVarRange::SYSTEM), 4500.0},
        {"missing", std::nullopt, 4500.0},
    };
    for (const AutoWaitCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto& vars = CoreHelper::SysVars().user_vars.getCurValMod().el;
        if (c.wait)
            vars.insert_or_assign(L"vn_sysAutoWait", *c.wait);
        else
            vars.erase(L"vn_sysAutoWait");
        // The previous case released the script, so the log is emptied and the stop restored by
        // hand. The script repeats its log and wait pair eight times, which leaves later cases
        // something to read.
        game.logged.clear();
        game.Main().setParserState(ParserState::PARSE_FIN);
        const long checks = FailedCheckCounts::Total();

        Layer().Update(16.0);  // the clock starts at the first step that sees the finished text
        // Pins the limit to the millisecond: for 2000 the stop holds at 1999 ms and is released at
        // exactly 2000 ms.
        clock.AdvanceMs(c.expectedMs - 1.0);
        Layer().Update(16.0);
        EXPECT_FALSE(ReadOn());
        clock.AdvanceMs(1.0);
        Layer().Update(16.0);
        EXPECT_TRUE(ReadOn());
        EXPECT_EQ(FailedCheckCounts::Total(), checks);
    }
    // Drops the test's own reference first, so that it does not keep the box alive after its
    // manager is destroyed.
    box.reset();
    CObjMgr::Destroy();
}

// The error is not remembered between steps, so two updates give two log entries.
TEST_F(TextReadTest, AnUnknownReadMethodIsAnErrorInEveryStep)
{
    LogCapture log;
    // Outside play mode the read tracker leaves the method alone.
    CoreHelper::CoreVars().gameplaymode = false;
    CoreHelper::SysVars().sysTextReadMethod = static_cast<TextReadMethod>(7);
    Layer().Update(16.0);
    Layer().Update(16.0);
    EXPECT_EQ(log.Count("(ApplyTextreadMethod) INVALID STEXT READ METHOD: 7"), 2);
}

}  // namespace
}  // namespace zav::Testing
