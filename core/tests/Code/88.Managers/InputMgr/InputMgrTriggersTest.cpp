// Key triggers: binding, the passes that queue them on the core's immediate queue, and what keeps
// them from running, played in the script host.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Support/ClickableObj.h"
#include "Support/LogCommand.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Texts = std::vector<std::wstring>;

// Each test plays in a script host whose main script does nothing, so whatever the log command
// records comes from a trigger.
class KeyTriggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Start("// nothing\n"));
        host.Step();
        // Created only once the host runs, hence the optional. Being declared after the host, it
        // is also destroyed before it.
        log.emplace();
    }

    static CInputMgr& Input() { return CInputMgr::GetInstance(); }
    static bool Bind(const wchar_t* key, KeyState state, const wchar_t* line)
    {
        return Input().AddTrigger(key, state, {line, L"main.txt: 1"});
    }
    // Goes in by key code, as a keyboard event does, and not by engine name.
    static void Space(TriggerKeyState raw) { Input().UpdateImplKeyState(SDLK_SPACE, raw); }
    // Puts the screen space straight on the stack; the new top is then the one that bindings and
    // lookups use.
    static void PushScreenspace(const std::wstring& name)
    {
        CoreHelper::SysVars().screenSpaceStack.getCurValMod().push_back(
            std::make_shared<Screenspace>(NType::screenspace, name, Screenspace::Properties{0, false}));
    }

    // A parallel script that waits above the main script for the rest of the test.
    void StartParallelScript()
    {
        // The long wait keeps the script alive on top of the main one. The step after fetching it
        // is needed before the asserts can find it there.
        host.WriteScript("par.txt", "wait 100000\n");
        ASSERT_EQ(host.RunFetched(L"parallel_script par.txt"), CommandResult::success) << host.Log();
        host.Step();
        ASSERT_NE(host.Top(), host.Main());
        ASSERT_EQ(host.Top()->_script_type, ScriptType::PARALLEL_SCRIPT);
    }

    Testing::ScriptHost host;
    std::optional<Testing::LogCommand> log;
};

// The press is followed through the order of a core step: EndFrame makes the state,
// ExecuteTriggers queues the bound line and marks the key consumed, StartFrame opens the next
// frame, and RunEventFunctions runs the queue.
TEST_F(KeyTriggerTest, ADownTriggerIsQueuedOnceAndRunsAsATemporaryLine)
{
    ASSERT_TRUE(Bind(L"space", KeyState::down, L"\"log hit\""));
    Space(TriggerKeyState::down);

    // The step as the core runs it, with the immediate queue looked at before it runs.
    Input().EndFrame();
    Input().ExecuteTriggers();
    const auto& queue = CoreMgr::GetInstance().get_eventFunctionQueue_immediate();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].function.kind, EventFunctionKind::key_trigger);
    EXPECT_EQ(queue[0].function.id, L"key:space");
    // Has to be asked before StartFrame, which clears the mark.
    EXPECT_TRUE(Input().GetZavKeyStateInfo(L"space").consumed);
    Input().StartFrame();
    CoreMgr::GetInstance().RunEventFunctions(true);
    ASSERT_EQ(log->entries.size(), 1u);
    EXPECT_EQ(log->entries[0].text, L"hit");
    // The line runs under a source text made from the key and state, not under the place given
    // when it was bound.
    EXPECT_EQ(log->entries[0].source, L"key: 'space' state: 'KeyState::down'");

    // Nothing more while the key is held, nor for its release.
    host.Steps(3);
    Space(TriggerKeyState::up);
    host.Steps(2);
    EXPECT_EQ(log->Texts(), (Texts{L"hit"}));
}

// An empty line leaves a key table behind, but HasTrigger answers false for it. The pass then
// queues nothing and leaves the key unconsumed.
TEST_F(KeyTriggerTest, AnEmptyBoundLineIsKeptButNeverRunsNorTakesTheKey)
{
    ASSERT_TRUE(Bind(L"space", KeyState::down, L""));
    EXPECT_NE(CoreHelper::SysVars().keyTriggers.getCurVal().find(), nullptr);
    EXPECT_FALSE(Input().HasTrigger(L"space", KeyState::down));
    Space(TriggerKeyState::down);

    Input().EndFrame();
    Input().ExecuteTriggers();
    EXPECT_TRUE(CoreMgr::GetInstance().get_eventFunctionQueue_immediate().empty());
    EXPECT_FALSE(Input().GetZavKeyStateInfo(L"space").consumed);
    Input().StartFrame();
    host.Steps(2);
    EXPECT_TRUE(log->entries.empty());
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

// A trigger on the pressed state runs once per fixed update, not once per step, so its rate does
// not depend on the frame rate.
TEST_F(KeyTriggerTest, AHeldKeyTriggerRepeatsWithTheFixedUpdate)
{
    ASSERT_TRUE(Bind(L"space", KeyState::pressed, L"log held"));
    Space(TriggerKeyState::down);
    // Steps of a whole fixed period: one fixed update in each.
    std::vector<size_t> runs;
    for (int step = 0; step < 5; ++step) {
        host.Step(20.0);
        runs.push_back(log->entries.size());
    }
    // The first two steps are down and pressed_start, which this binding ignores. Pressed begins
    // with the third step, and each step from there adds one run.
    EXPECT_EQ(runs, (std::vector<size_t>{0, 0, 1, 2, 3}));

    // Short steps: only those with a fixed update run it.
    size_t fixedSteps = 0;
    // 25 steps of 2.0 make 50, two and a half periods of 20, so at least two fixed updates fall
    // in, but far fewer than one per step.
    for (int step = 0; step < 25; ++step) {
        const int32_t before = host.Core().fixed_update_count;
        host.Step(2.0);
        fixedSteps += host.Core().fixed_update_count != before ? 1 : 0;
    }
    EXPECT_GE(fixedSteps, 2u);
    EXPECT_LT(fixedSteps, 25u);
    // The three runs from the long steps plus one for each step that had a fixed update.
    EXPECT_EQ(log->entries.size(), 3u + fixedSteps);
}

TEST_F(KeyTriggerTest, BindingChecksTheKeyAndReplacesTheLineOfTheSameState)
{
    EXPECT_FALSE(Bind(L"tab", KeyState::down, L"log tab"));
    EXPECT_EQ(host.LogCount("invalid zavkey: 'tab'"), 1) << host.Log();
    // A refused binding may leave no table at all or an empty one; both count as nothing bound.
    const SysVars::KeyTable* table = CoreHelper::SysVars().keyTriggers.getCurVal().find();
    EXPECT_TRUE(table == nullptr || table->empty());

    ASSERT_TRUE(Bind(L"space", KeyState::down, L"log first"));
    // Same key and same state, so this line takes the place of "log first". The up binding below
    // is a separate slot and stays beside it.
    ASSERT_TRUE(Bind(L"space", KeyState::down, L"log second"));
    ASSERT_TRUE(Bind(L"space", KeyState::up, L"log up"));
    EXPECT_TRUE(Input().HasTrigger(L"space", KeyState::down));
    EXPECT_FALSE(Input().HasTrigger(L"space", KeyState::pressed));
    Space(TriggerKeyState::down);
    host.Step();
    Space(TriggerKeyState::up);
    host.Steps(4);
    EXPECT_EQ(log->Texts(), (Texts{L"second", L"up"}));
}

// An object that takes the click keeps it from the trigger. The second round uses the same object
// with hit switched off, so its mere presence does not block anything.
TEST_F(KeyTriggerTest, AClickTakenByAnObjectRunsNoClickTrigger)
{
    ASSERT_TRUE(Bind(L"l.click", KeyState::down, L"log click"));
    auto obj = std::make_shared<Testing::ClickableObj>(L"btn");
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
    for (const bool hit : {true, false}) {
        SCOPED_TRACE(hit);
        log->entries.clear();
        obj->hit = hit;
        Input().UpdateZavKeyState(L"l.click", TriggerKeyState::down);
        host.Step();
        // The button has to come up between the rounds, or the next press would be no new down.
        Input().UpdateZavKeyState(L"l.click", TriggerKeyState::up);
        host.Steps(2);
        EXPECT_EQ(log->entries.size(), hit ? 0u : 1u);
    }
}

// While the main script waits for a movie, a right click ends that wait and is used up by it, so
// the bound line does not run.
TEST_F(KeyTriggerTest, ARightClickEndsTheMainScriptsMovieWaitInsteadOfItsTrigger)
{
    ASSERT_TRUE(Bind(L"r.click", KeyState::down, L"log right"));
    // The wait belongs to the main script even with a parallel script above it.
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "a parallel script on top" : "the main script alone");
        if (parallel)
            StartParallelScript();
        // Both counts are per round; without clearing, the second round would also see the first
        // one's END MOVIE line.
        host.ClearLog();
        log->entries.clear();
        ASSERT_TRUE(host.Main()->setParserState(ParserState::WAIT_MOVIEFIN_FREE));
        Input().UpdateZavKeyState(L"r.click", TriggerKeyState::down);
        host.Step();
        EXPECT_EQ(host.LogCount("UpdateMouse::END MOVIE"), 1) << host.Log();
        EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_MOVIEFIN_FREE);
        EXPECT_TRUE(log->entries.empty());
        Input().UpdateZavKeyState(L"r.click", TriggerKeyState::up);
        host.Steps(2);
    }
}

TEST_F(KeyTriggerTest, WhatHoldsBackTriggers)
{
    ASSERT_TRUE(Bind(L"space", KeyState::down, L"log down"));
    ASSERT_TRUE(Bind(L"space", KeyState::pressed, L"log held"));
    ASSERT_TRUE(Bind(L"space", KeyState::up, L"log up"));
    // One situation per row: how to bring it about, how to end it, and which of the three bound
    // lines still run in it.
    struct Row {
        const char* what;
        std::function<void()> hold;
        std::function<void()> release;
        Texts run;
    };
    const auto textInput = [this] { ASSERT_TRUE(host.Main()->setParserState(ParserState::WAIT_TEXTINPUT)); };
    const auto readOn = [this] { ASSERT_TRUE(host.Main()->setParserState(ParserState::PARSE_CONT)); };
    const auto lock = [](bool locked) { CoreHelper::SysVars().input_locked.getCurValMod().value() = locked; };
    // Each row's hold ends before the next, but the parallel script stays, so it comes last.
    const Row rows[] = {
        {"the lock: queued triggers run nothing", [&] { lock(true); }, [&] { lock(false); }, {}},
        {"nothing, the lock cleared", [] {}, [] {}, {L"down", L"held", L"up"}},
        {"text input: only held keys", textInput, readOn, {L"held"}},
        {"a free camera", [] { CCameraMgr::GetInstance().SetFreeCameraMode(1); },
         [] { CCameraMgr::GetInstance().SetFreeCameraMode(0); }, {}},
        {"text input of the main script under a parallel one",
         [&] {
             StartParallelScript();
             textInput();
         },
         readOn, {L"held"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log->entries.clear();
        row.hold();
        Space(TriggerKeyState::down);
        // Three steps of a full fixed period: down, pressed_start, pressed. The held line can
        // therefore run exactly once, and the two steps after the release give up, so an
        // unhindered row reads down, held, up.
        host.Steps(3, 20.0);
        Space(TriggerKeyState::up);
        host.Steps(2, 20.0);
        EXPECT_EQ(log->Texts(), row.run);
        // Released only after the comparison. What runs in the following steps does not count,
        // since the next row clears the log first.
        row.release();
        host.Steps(2, 20.0);
    }
}

// Binding, lookup and clearing all work on the top screen space alone. Clearing the second one
// leaves the main one's line in place, and it runs again once the second is popped.
TEST_F(KeyTriggerTest, TriggersBelongToTheirScreenSpace)
{
    ASSERT_TRUE(Bind(L"space", KeyState::down, L"log main"));
    PushScreenspace(L"second");
    EXPECT_FALSE(Input().HasTrigger(L"space", KeyState::down));
    ASSERT_TRUE(Bind(L"space", KeyState::down, L"log second"));
    Input().ClearTriggers();
    EXPECT_FALSE(Input().HasTrigger(L"space", KeyState::down));
    Space(TriggerKeyState::down);
    host.Step();
    EXPECT_TRUE(log->entries.empty());

    CoreHelper::SysVars().screenSpaceStack.getCurValMod().pop_back();
    // The key is still held from the press above. It needs a release and steps to go idle before
    // the next press counts as a new down.
    Space(TriggerKeyState::up);
    host.Steps(2);
    Space(TriggerKeyState::down);
    host.Step();
    EXPECT_EQ(log->Texts(), (Texts{L"main"}));
}

}  // namespace
}  // namespace zav
