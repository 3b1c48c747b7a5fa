// A clickable object in a running engine: the touch states step by step, its commands through the
// picking manager, the guards that freeze it, and the release of a script waiting for a button.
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
#include "Code/81.Components/Colour.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/PickingMgr/PickingMgr.h"
#include "Support/CheckCapture.h"
#include "Support/ClickableObj.h"
#include "Support/LogCommand.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using State = CClickable::State;
using Texts = std::vector<std::wstring>;

// Puts a raw button event into the input manager. It moves no clickable by itself: an object
// reacts in the object pass that follows, so callers run a step after it.
void Click(TriggerKeyState raw) { CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", raw); }

// Holds one engine for each test. log is declared after host, so it is destroyed first, while the
// engine still exists; keep that order. Start has to come before Add, because Add puts the object
// into the running engine's object manager.
class ClickableHostTest : public ::testing::Test {
protected:
    void Start(const char* mainScript = "// nothing\n")
    {
        ASSERT_TRUE(host.Start(mainScript));
        // This step runs before the log exists, so log holds just what the test itself causes.
        host.Step();
        log.emplace();
    }

    // Created by the parser with that unique id, with a command for each of its three lines.
    std::shared_ptr<Testing::ClickableObj> Add(const std::wstring& name, int32_t creator = 0)
    {
        auto obj = std::make_shared<Testing::ClickableObj>(name);
        // Id 0 is the main script: the clicked-up line test finds its wait entry on host.Main().
        // The id ties the object to the script that a click holds or releases. PUSH is passed
        // wherever these tests write to a state; plain reads leave it out.
        obj->GetState(NStateGetMethod::PUSH).GetComponent<CLocation>().parser_unique_id = creator;
        CClickable::Data& data = obj->Data();
        data.on_touch_start_zav_command = L"log start";
        data.on_touch_exit_zav_command = L"log exit";
        data.on_clicked_up_zav_command = L"log click";
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
        return obj;
    }
    // Each move: a click event (or none) and whether the pointer is on the object, then a step and
    // the state it leaves.
    struct Move {
        // Without an event the button stays as it was: after a down, an empty click means still
        // pressed and leads to held, and after an up it means released.
        std::optional<TriggerKeyState> click;
        bool hit;
        State expected;
    };
    // The event and hit are both set before the step, because the object pass inside it reads
    // them. A wrong state does not end the run, so the later moves are still played; the trace
    // gives the index of the failing move, counted from 0.
    void Play(Testing::ClickableObj& obj, const std::vector<Move>& moves)
    {
        for (size_t i = 0; i < moves.size(); ++i) {
            SCOPED_TRACE(i);
            if (moves[i].click)
                Click(*moves[i].click);
            obj.hit = moves[i].hit;
            host.Step();
            EXPECT_EQ(obj.Data().state, moves[i].expected);
        }
    }
    // Hover, press and release, one step each.
    void ClickOn(Testing::ClickableObj& obj)
    {
        // hit stays true after the release, so a further step still finds the pointer on the
        // object.
        obj.hit = true;
        host.Step();
        Click(TriggerKeyState::down);
        host.Step();
        Click(TriggerKeyState::up);
        host.Step();
    }

    Testing::ScriptHost host;
    std::optional<Testing::LogCommand> log;
};

TEST_F(ClickableHostTest, AMouseClickStepByStep)
{
    Start();
    auto obj = Add(L"btn");
    int held = 0;
    obj->Clickable().SetOnHeld([&held] { ++held; });
    Play(*obj, {
                   {std::nullopt, true, State::touched},
                   {std::nullopt, true, State::touched},
                   {TriggerKeyState::down, true, State::pressed},
                   {std::nullopt, true, State::held},
                   {std::nullopt, true, State::held},
                   {TriggerKeyState::up, true, State::clicked_up},
                   {std::nullopt, true, State::touched},
               });
    // The two moves after the press each enter held, and held calls its callback on every entry,
    // also when the state was held already.
    EXPECT_EQ(held, 2);
    // Touched is entered twice, on the first hover and again after clicked_up, but the start line
    // is logged once: coming back from a click is not a new touch. The second hover step logs
    // nothing either, as the state did not change.
    EXPECT_EQ(log->Texts(), (Texts{L"start", L"click"}));
    EXPECT_EQ(log->entries[0].source, L"obj: 'btn'");
}

TEST_F(ClickableHostTest, APressMustStartOnTheObjectAndEndOnItUnlessKeptPressed)
{
    Start();
    auto obj = Add(L"btn");
    // Pressed elsewhere and moved on: nothing until the release, which only touches. Then pressed
    // on it and moved off: no click.
    Play(*obj, {
                   {TriggerKeyState::down, false, State::untouched},
                   {std::nullopt, true, State::untouched},
                   {std::nullopt, true, State::untouched},
                   {TriggerKeyState::up, true, State::touched},
                   {TriggerKeyState::down, true, State::pressed},
                   {std::nullopt, false, State::untouched},
                   {TriggerKeyState::up, false, State::untouched},
               });
    // The start line comes from the release in the fourth move and the exit line from the pointer
    // leaving in the sixth. The last release finds the object untouched, so there is no click
    // line.
    EXPECT_EQ(log->Texts(), (Texts{L"start", L"exit"}));

    // Kept pressed, the release anywhere is a click.
    obj->Clickable().SetKeepPressedOutside(true);
    Play(*obj, {
                   {std::nullopt, true, State::touched},
                   {TriggerKeyState::down, true, State::pressed},
                   {std::nullopt, false, State::held},
                   {TriggerKeyState::up, false, State::clicked_up},
               });
    // The log was not cleared, so the first two entries are those of the first part. Moving off
    // now gives held instead of untouched, which is why no second exit line stands before the
    // click.
    EXPECT_EQ(log->Texts(), (Texts{L"start", L"exit", L"start", L"click"}));
}

// A candidate is offered each time UpdateState enters a state, a repeated held included, and
// Evaluate uses the candidates up. Outside gameplay mode none is offered, but the callback still
// runs.
TEST_F(ClickableHostTest, EveryEnteredStateOffersACandidateInGameplayOnly)
{
    Start();
    auto obj = Add(L"btn");
    // A depth other than zero, so that a candidate with an unset depth would fail the comparison
    // below.
    obj->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetR(3.0f);
    CPickingMgr& picking = CPickingMgr::GetInstance();
    // Setting the field directly makes even the first UpdateState below a repeat of held.
    obj->Data().state = State::held;
    for (int step = 0; step < 2; ++step) {
        obj->Clickable().UpdateState(State::held);
        ASSERT_EQ(picking.GetCandidates().size(), 1u);
        EXPECT_EQ(picking.GetCandidates()[0].name, L"btn");
        EXPECT_FLOAT_EQ(picking.GetCandidates()[0].depth,
                        obj->GetState().GetComponent<CTransform>().GetWorldR());
        // Empties the list, so the second round must offer its own candidate to reach a size of 1
        // again.
        picking.Evaluate();
        EXPECT_TRUE(picking.GetCandidates().empty());
    }
    host.Core().gameplaymode = false;
    int touched = 0;
    obj->Clickable().SetOnTouched([&touched] { ++touched; });
    obj->Clickable().UpdateState(State::touched);
    EXPECT_TRUE(picking.GetCandidates().empty());
    EXPECT_EQ(touched, 1);
}

// In touch mode a pointer over the object without a press does nothing. The tap passes through
// touched on its way to pressed, which gives the start line, and the step after the click falls
// back to untouched, which gives the exit line.
TEST_F(ClickableHostTest, ATouchTapAndAForcedPress)
{
    Start();
    auto obj = Add(L"btn");
    obj->Data().touch_mode = TouchMode::touch;
    Play(*obj, {
                   {std::nullopt, true, State::untouched},
                   {TriggerKeyState::down, true, State::pressed},
                   {TriggerKeyState::up, true, State::clicked_up},
                   {std::nullopt, true, State::untouched},
               });
    EXPECT_EQ(log->Texts(), (Texts{L"start", L"click", L"exit"}));

    log->entries.clear();
    // The first step enters pressed and the second clicked_up, where the object stays for steps
    // three and four. state_prev therefore still reads pressed at the end.
    obj->Data().state_forced = State::pressed;
    host.Steps(4);
    EXPECT_EQ(obj->Data().state, State::clicked_up);
    EXPECT_EQ(obj->Data().state_prev, State::pressed);
    // The forced press skips touched and does not return to untouched, so neither a start nor an
    // exit line appears, and resting in clicked_up does not repeat the click.
    EXPECT_EQ(log->Texts(), (Texts{L"click"}));
}

TEST_F(ClickableHostTest, GuardsFreezeTheStateAndTheEditorCameraLetsGo)
{
    Start();
    auto obj = Add(L"btn");
    // The alpha equals the minimum of 254 set below, and the object still reacts; a minimum of 255
    // freezes it. The limit itself is therefore allowed.
    obj->GetState(NStateGetMethod::PUSH).AddComponent<CColour>().SetRaw({255.0f, 255.0f, 255.0f, 254.0f});
    obj->hit = true;
    obj->Data().touch_min_alpha = 254.0f;
    host.Step();
    ASSERT_EQ(obj->Data().state, State::touched);

    struct Guard {
        const char* name;
        std::function<void(bool)> set;
    };
    SysVars& sys = CoreHelper::SysVars();
    const Guard guards[] = {
        {"alpha below the minimum", [&](bool on) { obj->Data().touch_min_alpha = on ? 255.0f : 254.0f; }},
        {"another screen space",
         [&](bool on) {
             // The object belongs to the screen space it was created in; a new one on top of the
             // stack takes input away from it until it is popped again.
             auto& stack = sys.screenSpaceStack.getCurValMod();
             if (on)
                 stack.push_back(std::make_shared<Screenspace>(NType::screenspace, L"other",
                                                               Screenspace::Properties{0, false}));
             else
                 stack.pop_back();
         }},
        {"input lock", [&](bool on) { sys.input_locked.getCurValMod().value() = on; }},
    };
    for (const Guard& guard : guards) {
        SCOPED_TRACE(guard.name);
        guard.set(true);
        // With the pointer gone, an object that still reacted would fall to untouched. Staying
        // touched is what shows the guard at work.
        obj->hit = false;
        host.Step();
        EXPECT_EQ(obj->Data().state, State::touched);
        guard.set(false);
        // The pointer returns before the first step without the guard, so the object has no reason
        // to leave touched. One start line and no exit line after all three guards confirm that
        // nothing changed in between.
        obj->hit = true;
        host.Step();
        EXPECT_EQ(obj->Data().state, State::touched);
    }
    EXPECT_EQ(log->Texts(), (Texts{L"start"}));

    // Unlike the guards above, the free camera does not freeze the state: it drops to untouched
    // although hit is still true.
    CCameraMgr::GetInstance().SetFreeCameraMode(2);
    host.Step();
    EXPECT_EQ(obj->Data().state, State::untouched);
    CCameraMgr::GetInstance().SetFreeCameraMode(0);
}

TEST_F(ClickableHostTest, TheClickedUpLineIsEvaluatedAtTheClickAndHoldsBothItsScriptAndTheObject)
{
    Start();
    ASSERT_EQ(host.Run(L"var n = 1"), CommandResult::success);
    auto obj = Add(L"btn");
    // Without a start line the click's own line is the one temporary to expect below.
    obj->Data().on_touch_start_zav_command.clear();
    obj->Data().on_clicked_up_zav_command = L"log {{n}}";
    obj->hit = true;
    host.Step();
    Click(TriggerKeyState::down);
    host.Step();
    Click(TriggerKeyState::up);

    // The first half of a step: states, object pass, picking.
    CInputMgr& input = CInputMgr::GetInstance();
    // Done by hand in the order of a full step, but stopped before the parser runs, so that the
    // queued line can be examined. A full step would already have run it.
    ++host.Core().core_update_frame_id;
    input.EndFrame();
    CObjMgr::GetInstance().Update(2.0);
    CPickingMgr::GetInstance().Evaluate();
    input.StartFrame();
    ASSERT_EQ(obj->Data().state, State::clicked_up);

    const auto& temporaries = CParserMgr::GetInstance().GetTemporaries();
    ASSERT_EQ(temporaries.size(), 1u);
    // The braces were replaced when the click queued the line, while n was 1. Setting n to 2
    // further down therefore cannot change what is logged.
    EXPECT_EQ(temporaries[0].line, L"log 1");
    EXPECT_EQ(temporaries[0].source, L"obj: 'btn'");
    // The flag makes the creating script wait: its set of awaited ids holds the id of this line,
    // and the object keeps the same id. Until the line has finished, CanTouch refuses input.
    EXPECT_TRUE(temporaries[0].block_source_parser_until_finished);
    EXPECT_EQ(temporaries[0].source_parser_unique_id, 0);
    EXPECT_EQ(host.Main()->waiting_for_temp_parse_ids.count(temporaries[0].unique_id), 1u);
    EXPECT_EQ(obj->Data().waiting_for_parse_info_id, temporaries[0].unique_id);
    EXPECT_FALSE(obj->Clickable().CanTouch());

    ASSERT_EQ(host.Run(L"var n = 2"), CommandResult::success);
    host.Step();
    EXPECT_EQ(log->Texts(), (Texts{L"1"}));
    // The object pass came before the line ran in that step.
    EXPECT_EQ(obj->Data().state, State::clicked_up);
    // The line has run and released the object, so this step's object pass reads the pointer
    // again; hit is still true, which gives touched.
    host.Step();
    EXPECT_EQ(obj->Data().state, State::touched);
}

// Each case needs its own main script, so it starts its own host instead of using the fixture. The
// object is given no command here: the click itself ends the wait, if the object's name begins
// with the awaited prefix.
TEST(ClickableWaitTest, AClickReleasesTheButtonWaitOfItsScriptForItsPrefixOnly)
{
    struct Case {
        const wchar_t* name;
        bool released;
    };
    for (const Case c : {Case{L"menu_start", true}, Case{L"other", false}}) {
        // Copies the wide name character by character into a narrow string for the trace, which is
        // enough for these plain ASCII names.
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        Testing::ScriptHost local;
        ASSERT_TRUE(local.Start("wait buttonSelect menu_\n"));
        local.Step();
        ASSERT_EQ(local.Main()->getParserState(), ParserState::WAIT_BTNSEL);
        auto obj = std::make_shared<Testing::ClickableObj>(c.name);
        // Makes the waiting main script the object's creator, so that its click can reach that
        // script.
        obj->GetState(NStateGetMethod::PUSH).GetComponent<CLocation>().parser_unique_id = 0;
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
        obj->hit = true;
        local.Step();
        Click(TriggerKeyState::down);
        local.Step();
        Click(TriggerKeyState::up);
        local.Step();
        ASSERT_EQ(obj->Data().state, State::clicked_up);
        // menu_start begins with menu_, so the script may go on and its prefix is emptied. other
        // does not match and leaves both the wait and the prefix as they were.
        EXPECT_EQ(local.Main()->getParserState(),
                  c.released ? ParserState::PARSE_CONT : ParserState::WAIT_BTNSEL);
        EXPECT_EQ(local.Main()->GetWaitBtnPrefix(), c.released ? L"" : L"menu_");
    }
}

TEST_F(ClickableHostTest, AClickStillRunsItsLineAfterTheCreatingScriptHasEnded)
{
    Start();
    // The main script has id 0 and no script with id 77 was started, so the click finds no creator
    // to hold. Its line must run all the same, without a failed check.
    auto obj = Add(L"btn", 77);
    Testing::CheckCapture capture;
    ClickOn(*obj);
    host.Step();
    EXPECT_EQ(log->Texts(), (Texts{L"start", L"click"}));
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

}  // namespace
}  // namespace zav
