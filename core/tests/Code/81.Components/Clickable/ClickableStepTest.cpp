// The clickable's input step on its own: the mouse and touch tables, forced states and the
// callbacks. Without a record or system variables it may always react and offers no candidate.
#include "Code/81.Components/Clickable/Clickable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using State = CClickable::State;

// The state's number is the index, so the names must stay in the order of the enum, and a new
// state needs an entry here.
const char* Name(State state)
{
    static const char* names[] = {"untouched", "touched", "pressed", "held", "clicked_up"};
    return names[static_cast<int>(state)];
}

// Creates a fresh input manager for each test and nothing else of the engine, so no key state
// carries over from one test to the next.
class ClickableStepTest : public ::testing::Test {
protected:
    ClickableStepTest() { CInputMgr::Create(); }
    ~ClickableStepTest() override { CInputMgr::Destroy(); }

    // Writes the finished key state directly, without a raw event or a frame change. click_taken
    // is cleared as well, since a claim left from an earlier step would spoil the next check of
    // it.
    static void SetClick(KeyState state)
    {
        CInputMgr::GetInstance().GetZavKeyStateInfo(L"l.click").state = state;
        CInputMgr::GetInstance().CurFrameData().click_taken = false;
    }
    static bool ClickTaken() { return CInputMgr::GetInstance().CurFrameData().click_taken; }

    // Every callback appends its state's name.
    void Record(CClickable& clickable)
    {
        clickable.SetOnUntouched([this] { calls.push_back("untouched"); });
        clickable.SetOnTouched([this] { calls.push_back("touched"); });
        clickable.SetOnPressed([this] { calls.push_back("pressed"); });
        clickable.SetOnHeld([this] { calls.push_back("held"); });
        clickable.SetOnClickedUp([this] { calls.push_back("clicked_up"); });
    }

    // Kept in call order, so a test can see the states passed through within one step and not just
    // the last one.
    std::vector<std::string> calls;
};

// One row is a single UpdateInput: the pointer, the button and the state before it, then the state
// and the claim on the click that it must leave.
struct StepCase {
    bool hit;
    KeyState click;
    State before;
    bool keep_pressed_outside;
    State after;
    bool click_taken;
};

// Each row gets a new clickable and a cleared click_taken, so rows do not influence one another
// and can be added or moved freely.
void RunTable(TouchMode mode, const std::vector<StepCase>& cases)
{
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "hit " << c.hit << ", click " << static_cast<int>(c.click) << ", from "
                                        << Name(c.before) << ", keep " << c.keep_pressed_outside);
        CClickable clickable;
        CClickable::Data& data = clickable.GetData();
        data.touch_mode = mode;
        data.state = c.before;
        data.keep_pressed_outside = c.keep_pressed_outside;
        int tests = 0;
        // hit is copied into the test function, while tests is counted by reference so that the
        // calls can be checked after the step.
        clickable.SetTouchTest([&tests, hit = c.hit] {
            ++tests;
            return hit;
        });
        CInputMgr::GetInstance().GetZavKeyStateInfo(L"l.click").state = c.click;
        CInputMgr::GetInstance().CurFrameData().click_taken = false;
        clickable.UpdateInput();
        // Comparing names instead of enum values makes a failure readable. One side is a
        // std::string, so the text is compared and not the pointers.
        EXPECT_EQ(Name(data.state), std::string(Name(c.after)));
        EXPECT_EQ(CInputMgr::GetInstance().CurFrameData().click_taken, c.click_taken);
        // The pointer test runs exactly once in a step, also when the result is kept from outside.
        EXPECT_EQ(tests, 1);
    }
}

TEST_F(ClickableStepTest, MouseStep)
{
    const KeyState down = KeyState::down, start = KeyState::pressed_start, held = KeyState::pressed;
    const KeyState up = KeyState::up, none = KeyState::none;
    // The columns are hit, click, before, keep, after and taken. down starts a press from any
    // state listed, while pressed_start does so from touched and leaves untouched as it is. A
    // release seen as none still completes a click from held. Keeping outside helps a press
    // already begun: from touched, a miss gives untouched even with keep set. The click is taken
    // while the button is down and the pointer is on the object or the press is kept, even if the
    // state ends as untouched.
    RunTable(TouchMode::mouse, {
                                   {true, held, State::pressed, false, State::held, true},
                                   {true, down, State::held, false, State::held, true},
                                   {true, start, State::touched, false, State::pressed, true},
                                   // A press that starts on the object is its, hovered before or not.
                                   {true, down, State::untouched, false, State::pressed, true},
                                   {true, down, State::clicked_up, false, State::pressed, true},
                                   {true, start, State::untouched, false, State::untouched, true},
                                   {true, held, State::clicked_up, false, State::untouched, true},
                                   {true, up, State::pressed, false, State::clicked_up, false},
                                   {true, none, State::held, false, State::clicked_up, false},
                                   {true, none, State::untouched, false, State::touched, false},
                                   {true, up, State::touched, false, State::touched, false},
                                   {true, none, State::clicked_up, false, State::touched, false},
                                   {false, held, State::pressed, true, State::held, true},
                                   {false, none, State::held, true, State::clicked_up, false},
                                   {false, held, State::pressed, false, State::untouched, false},
                                   {false, held, State::touched, true, State::untouched, false},
                                   {false, none, State::clicked_up, false, State::untouched, false},
                               });
}

TEST_F(ClickableStepTest, TouchStep)
{
    const KeyState down = KeyState::down, held = KeyState::pressed, up = KeyState::up, none = KeyState::none;
    // Same columns as the mouse table. There is no hover here: a hit without a press gives
    // untouched, also from touched. Sliding onto the object with the button already down does not
    // press it, yet the click is taken. Once pressed, the object follows the mouse rules for hold,
    // release and keeping outside, so a kept press released elsewhere is a click.
    RunTable(TouchMode::touch, {
                                   {true, held, State::pressed, false, State::held, true},
                                   {true, down, State::untouched, false, State::pressed, true},
                                   {true, down, State::touched, false, State::pressed, true},
                                   {true, down, State::clicked_up, false, State::pressed, true},
                                   {true, held, State::touched, false, State::untouched, true},
                                   {true, held, State::clicked_up, false, State::untouched, true},
                                   {true, up, State::held, false, State::clicked_up, false},
                                   {true, none, State::untouched, false, State::untouched, false},
                                   {true, none, State::touched, false, State::untouched, false},
                                   {false, held, State::held, true, State::held, true},
                                   {false, none, State::pressed, true, State::clicked_up, false},
                                   {false, down, State::pressed, false, State::untouched, false},
                                   {false, none, State::untouched, false, State::untouched, false},
                               });
}

// A touch, or a click that arrives with the pointer, goes through touched to pressed in one step.
TEST_F(ClickableStepTest, APressWithoutHoverGoesThroughTouchedToPressedInOneStep)
{
    for (const TouchMode mode : {TouchMode::touch, TouchMode::mouse}) {
        SCOPED_TRACE(static_cast<int>(mode));
        calls.clear();
        CClickable clickable;
        clickable.GetData().touch_mode = mode;
        clickable.SetTouchTest([] { return true; });
        Record(clickable);
        SetClick(KeyState::down);
        clickable.UpdateInput();
        EXPECT_EQ(calls, (std::vector<std::string>{"touched", "pressed"}));
        // touched is really entered and not just reported, so it is the previous state once
        // pressed is reached. This is also how a tap runs its touch start line.
        EXPECT_EQ(clickable.GetData().state_prev, State::touched);
    }
}

TEST_F(ClickableStepTest, OnlyHeldRepeatsAndCallbacksSeeBothStates)
{
    CClickable clickable;
    Record(clickable);
    clickable.UpdateState(State::touched);
    clickable.UpdateState(State::touched);
    clickable.UpdateState(State::held);
    clickable.UpdateState(State::held);
    // The second touched is ignored because the state is the same, while the second held calls its
    // callback again.
    EXPECT_EQ(calls, (std::vector<std::string>{"touched", "held", "held"}));
    // The repeated held also moves the states on: the previous state becomes held and no longer
    // touched.
    EXPECT_EQ(clickable.GetData().state_prev, State::held);

    // A callback reads the change and may write the record, itself included.
    CClickable::Data* seen = &clickable.GetData();
    State prev{}, now{};
    // Both state fields are already updated when the callback runs, so it can read the change from
    // held to clicked_up. It then clears its own slot, so the running callback must stay alive
    // until it returns, even though the record no longer holds it.
    clickable.SetOnClickedUp([&] {
        prev = seen->state_prev;
        now = seen->state;
        seen->state_forced = State::clicked_up;
        seen->on_clicked_up = nullptr;
    });
    clickable.UpdateState(State::clicked_up);
    EXPECT_EQ(prev, State::held);
    EXPECT_EQ(now, State::clicked_up);
    // What the callback wrote is still there after the step; UpdateState must not overwrite it on
    // its way out.
    EXPECT_EQ(clickable.GetData().state_forced, State::clicked_up);
}

TEST_F(ClickableStepTest, AForcedStateReplacesTheInput)
{
    CClickable clickable;
    clickable.SetTouchTest([] { return true; });
    Record(clickable);
    SetClick(KeyState::none);

    // A forced press is exactly one click, then the object stays clicked up.
    clickable.GetData().state_forced = State::pressed;
    // The first step enters pressed, the second clicked_up, and the third enters clicked_up again
    // without a callback. The forced value itself moves on from pressed to clicked_up, which keeps
    // the press from starting over.
    for (int step = 0; step < 3; ++step)
        clickable.UpdateInput();
    EXPECT_EQ(calls, (std::vector<std::string>{"pressed", "clicked_up"}));
    EXPECT_EQ(clickable.GetData().state, State::clicked_up);
    EXPECT_EQ(clickable.GetData().state_forced, State::clicked_up);

    // A forced hold is entered on every step; once cleared, the pointer drives the state again.
    calls.clear();
    clickable.GetData().state_forced = State::held;
    clickable.UpdateInput();
    clickable.UpdateInput();
    clickable.GetData().state_forced.reset();
    // With the forced state gone the normal mouse rules apply: from held, with the pointer on the
    // object and the button up, the step is a release and gives clicked_up.
    clickable.UpdateInput();
    EXPECT_EQ(calls, (std::vector<std::string>{"held", "held", "clicked_up"}));
}

// A missing touch test counts as a miss, so the object leaves touched and does not take the click
// although the button is down. A mode that is neither mouse nor touch fails one check and keeps
// the state.
TEST_F(ClickableStepTest, WithoutATouchTestNothingIsHitAndAnUnknownModeChangesNothing)
{
    CClickable clickable;
    clickable.GetData().state = State::touched;
    SetClick(KeyState::pressed);
    clickable.UpdateInput();
    EXPECT_EQ(clickable.GetData().state, State::untouched);
    EXPECT_FALSE(ClickTaken());

    // The first step left the object untouched, so touched is set again; otherwise an unchanged
    // state would look the same as a reset one.
    clickable.GetData().state = State::touched;
    clickable.GetData().touch_mode = static_cast<TouchMode>(2);
    Testing::CheckCapture capture;
    clickable.UpdateInput();
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(clickable.GetData().state, State::touched);
}

}  // namespace
}  // namespace zav
