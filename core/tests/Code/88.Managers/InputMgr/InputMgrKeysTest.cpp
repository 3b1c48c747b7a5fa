// Engine key names for SDL key codes and mouse numbers, and raw flags on their way to key states.
#include "Code/88.Managers/InputMgr/InputMgr.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/InputMgr/InputDeviceState.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

// The lookup goes from an SDL key code to a pointer to the engine name and gives null for a code
// without one. Several codes may share a name: Return and keypad Enter both give "enter", and each
// digit tested in its main and keypad form gives the same text. Whatever is keyed by name
// therefore cannot tell such keys apart.
TEST(InputMgrKeyNamesTest, KeyboardCodesMapToTheirEngineNames)
{
    struct Case {
        int32_t keycode;
        const wchar_t* name;
    };
    const Case cases[] = {
        {SDLK_RETURN, L"enter"},     {SDLK_KP_ENTER, L"enter"}, {SDLK_BACKSPACE, L"backspace"},
        {SDLK_SPACE, L"space"},      {SDLK_ESCAPE, L"esc"},     {SDLK_LCTRL, L"ctrl.l"},
        {SDLK_RSHIFT, L"shift.r"},   {SDLK_SLASH, L"/"},        {SDLK_PLUS, L"+"},
        {SDLK_MINUS, L"-"},          {SDLK_KP_MULTIPLY, L"*"},  {SDLK_UP, L"up"},
        {SDLK_RIGHT, L"right"},      {SDLK_F1, L"f1"},          {SDLK_F12, L"f12"},
        {SDLK_0, L"0"},              {SDLK_KP_0, L"0"},         {SDLK_KP_1, L"1"},
        {SDLK_9, L"9"},              {SDLK_KP_9, L"9"},         {SDLK_a, L"a"},
        {SDLK_z, L"z"},
    };
    CInputMgr input;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keycode);
        const std::wstring* name = input.ImplKeyName(c.keycode);
        // Fatal on purpose: the next line dereferences the pointer.
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(*name, c.name);
    }
    // Neighbours of the mapped codes that have no name. Keypad plus and minus give null although
    // SDLK_PLUS and SDLK_MINUS are mapped, and F13 lies just past the last named function key.
    for (const int32_t keycode : {SDLK_TAB, SDLK_LALT, SDLK_DELETE, SDLK_KP_PLUS, SDLK_KP_MINUS, SDLK_KP_DIVIDE,
                                  SDLK_KP_PERIOD, SDLK_PERIOD, SDLK_F13}) {
        SCOPED_TRACE(keycode);
        EXPECT_EQ(input.ImplKeyName(keycode), nullptr);
    }
}

TEST(InputMgrKeyNamesTest, MouseNumbersMapToTheMouseNamesAndEveryNameHasAFrameEntry)
{
    CInputMgr input;
    const wchar_t* mouse[] = {L"l.click", L"r.click", L"wheel.up", L"wheel.down", L"wheel.click"};
    // The number is the index into the expected list, so 0 is the left click and 4 the wheel
    // click. The order of the names is part of the contract.
    for (int32_t number = 0; number < 5; ++number) {
        const std::wstring* name = input.MouseKeyName(number);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(*name, mouse[number]);
    }
    // One step past either end of the range 0 to 4 gives null rather than a neighbouring name.
    EXPECT_EQ(input.MouseKeyName(5), nullptr);
    EXPECT_EQ(input.MouseKeyName(-1), nullptr);

    // 64 keyboard names and 5 mouse names, each idle.
    const auto& states = input.CurFrameData().zavkey_states;
    // 64 + 5 = 69, counted by name and not by key code. No frame was opened here, so the entries
    // exist from construction on. A new key name has to raise this number.
    EXPECT_EQ(states.size(), 69u);
    for (const wchar_t* name : {L"enter", L"f12", L"*", L"q", L"7", L"wheel.click"}) {
        const auto iter = states.find(name);
        ASSERT_NE(iter, states.end());
        EXPECT_EQ(iter->second.state, KeyState::none);
    }
}

// One update step as the core runs it: raw flags into states, then a new collection frame.
void Step(CInputMgr& input)
{
    // EndFrame is where the raw flags become states; StartFrame then opens the next collection and
    // leaves those states readable. Swapping the two would open a frame that is still open, which
    // is a failed check.
    input.EndFrame();
    input.StartFrame();
}

// Raw flags and states are two layers: an event changes the flag at once, while the state moves
// only when the frame ends.
TEST(InputMgrRawStatesTest, AKeyEventSetsTheRawFlagAndTheStepsAdvanceTheState)
{
    CInputMgr input;
    input.StartFrame();
    input.UpdateImplKeyState(SDLK_KP_ENTER, TriggerKeyState::down);
    const CInputMgr::RawKeyState& raw = input.GetKeyUpdateTable().at(L"enter");
    EXPECT_EQ(raw.raw, TriggerKeyState::down);
    EXPECT_TRUE(raw.changed);
    // Still idle, because the event reached only the raw table and no frame has ended since.
    EXPECT_EQ(input.GetZavKeyStateInfo(L"enter").state, KeyState::none);

    // One press, held for four steps: down for one step, pressed_start for one, then pressed for
    // as long as the flag stays down. The repeated last value shows that pressed is where it
    // settles.
    const KeyState held[] = {KeyState::down, KeyState::pressed_start, KeyState::pressed, KeyState::pressed};
    for (const KeyState expected : held) {
        Step(input);
        EXPECT_EQ(input.GetZavKeyStateInfo(L"enter").state, expected);
    }
    // Pressed as keypad Enter but released as Return. Both codes write the one raw flag of
    // "enter", so either of them can let it go.
    input.UpdateImplKeyState(SDLK_RETURN, TriggerKeyState::up);
    Step(input);
    EXPECT_EQ(input.GetZavKeyStateInfo(L"enter").state, KeyState::up);
    Step(input);
    EXPECT_EQ(input.GetZavKeyStateInfo(L"enter").state, KeyState::none);
    // Keys nobody touched stay idle, with their raw flag up.
    EXPECT_EQ(input.GetKeyUpdateTable().at(L"space").raw, TriggerKeyState::up);
    EXPECT_EQ(input.GetZavKeyStateInfo(L"space").state, KeyState::none);
}

// No release is ever sent for a wheel key. The manager drops the raw flag itself, and the state
// goes from down straight to none without passing through up.
TEST(InputMgrRawStatesTest, AWheelNotchIsDownForExactlyOneStep)
{
    // Naming the pair type on the first element lets the second be written as plain braces.
    for (const auto& [key, notches] : {std::pair<const wchar_t*, int32_t>{L"wheel.up", 1}, {L"wheel.down", -1}}) {
        SCOPED_TRACE(notches);
        CInputMgr input;
        input.StartFrame();
        // As the shell's scroll handler does: the notches, then the key.
        input.CurFrameData().wheel_delta = notches;
        input.UpdateZavKeyState(key, TriggerKeyState::down);
        // Only half a step: the state and the notches are read together between EndFrame and
        // StartFrame, because StartFrame sets the wheel delta back to 0.
        input.EndFrame();
        EXPECT_EQ(input.GetZavKeyStateInfo(key).state, KeyState::down);
        EXPECT_EQ(input.GetWheelDelta(), notches);
        input.StartFrame();
        EXPECT_EQ(input.GetWheelDelta(), 0);
        Step(input);
        EXPECT_EQ(input.GetZavKeyStateInfo(key).state, KeyState::none);
        EXPECT_EQ(input.GetKeyUpdateTable().at(key).raw, TriggerKeyState::up);
    }
}

TEST(InputMgrRawStatesTest, ReleasingAllKeysAlsoLetsGoOfTheRawFlags)
{
    CInputMgr input;
    input.StartFrame();
    input.UpdateZavKeyState(L"l.click", TriggerKeyState::down);
    input.UpdateImplKeyState(SDLK_SPACE, TriggerKeyState::down);
    Step(input);
    Step(input);
    // Two steps after the press the key is past down, so the release below is tested on a key that
    // is really held.
    ASSERT_EQ(input.GetZavKeyStateInfo(L"space").state, KeyState::pressed_start);

    // Works at once, without a frame end: the state reads up and the raw flag is up right after
    // the call. Were the flag left down, the next EndFrame would count the key as held again.
    input.ReleaseAllKeys();
    for (const wchar_t* name : {L"l.click", L"space"}) {
        EXPECT_EQ(input.GetZavKeyStateInfo(name).state, KeyState::up);
        EXPECT_EQ(input.GetKeyUpdateTable().at(name).raw, TriggerKeyState::up);
    }
    // Up for one step, then idle: the key does not stay held when the focus returns.
    Step(input);
    EXPECT_EQ(input.GetZavKeyStateInfo(L"space").state, KeyState::up);
    Step(input);
    EXPECT_EQ(input.GetZavKeyStateInfo(L"space").state, KeyState::none);
}

// The two entry points answer differently to a key the engine does not know: an unknown name is a
// failed check, an SDL code without a name only a log line. Neither may add an entry or move a
// flag.
TEST(InputMgrRawStatesTest, UnknownNamesAndCodesChangeNothing)
{
    CInputMgr input;
    input.StartFrame();
    {
        Testing::CheckCapture capture;
        input.UpdateZavKeyState(L"tab", TriggerKeyState::down);
        EXPECT_EQ(capture.Checks(), 1);
        EXPECT_EQ(capture.Count("FAILED CHECK: iter != data.zavkey_states.end()"), 1) << capture.Text();
    }
    {
        Testing::CheckCapture capture;
        input.UpdateImplKeyState(SDLK_TAB, TriggerKeyState::down);
        EXPECT_EQ(capture.Checks(), 0);
        EXPECT_EQ(capture.Count("[UpdateImplKeyState] unhandled impl key: 'Tab', impl_keycode: '9'"), 1)
            << capture.Text();
    }
    // Asks with count, since at would throw for a missing name. Zero shows that the failed update
    // did not insert the name.
    EXPECT_EQ(input.GetKeyUpdateTable().count(L"tab"), 0u);
    for (const auto& [name, raw] : input.GetKeyUpdateTable())
        EXPECT_EQ(raw.raw, TriggerKeyState::up) << std::string(name.begin(), name.end());
}

// A frame takes one change per key. The opposite change that follows is put off and logged as
// "delegating", so the raw flag still shows the first one and a quick press is not overwritten by
// its release.
TEST(InputMgrRawStatesTest, ASecondChangeWithinOneFrameWaitsAndKeepsTheFirst)
{
    CInputMgr input;
    input.StartFrame();
    input.UpdateZavKeyState(L"r.click", TriggerKeyState::down);
    Testing::CheckCapture capture;
    input.UpdateZavKeyState(L"r.click", TriggerKeyState::up);
    EXPECT_EQ(capture.Count("delegating. UpdateZavKeyState. key: r.click state: "), 1) << capture.Text();
    EXPECT_EQ(input.GetKeyUpdateTable().at(L"r.click").raw, TriggerKeyState::down);
}

// The devices as the player reads them.
class FakeDevice : public CInputDeviceState {
public:
    uint32_t MouseButtons() const override { return buttons; }
    bool IsKeyDown(int32_t keycode) const override { return keys.count(keycode) != 0; }

    // A bit mask laid out as SDL's is: the value 4, bit 2, is the right button. Tests change both
    // fields between steps to move the device without sending an event.
    uint32_t buttons = 0;
    std::set<int32_t> keys;
};

// The player's input manager, reading a fake device.
class DeviceRefreshTest : public ::testing::Test {
protected:
    DeviceRefreshTest()
    {
        // The device is read only with this application type; the last test of the file leaves it
        // alone and sees no refresh.
        CoreHelper::CoreVars().app_type = 1;
        auto owned = std::make_unique<FakeDevice>();
        // The manager takes ownership in the next line, so the raw pointer is kept first. It stays
        // usable as long as the manager keeps this device.
        device = owned.get();
        input.SetDeviceState(std::move(owned));
        input.StartFrame();
    }
    ~DeviceRefreshTest() override { CoreHelper::CoreVars().app_type = _appType; }

    // The state is read after the new frame has opened, which gives the same value as before it
    // because StartFrame keeps the states.
    KeyState Step(const wchar_t* key)
    {
        input.EndFrame();
        input.StartFrame();
        return input.GetZavKeyStateInfo(key).state;
    }

    // Saves the value before the constructor body sets it to 1, since member initialisers run
    // first. The destructor puts it back, as the core variables are shared by all tests.
    int32_t _appType = CoreHelper::CoreVars().app_type;
    CInputMgr input;
    FakeDevice* device = nullptr;
};

TEST_F(DeviceRefreshTest, AKeyWhoseReleaseWasLostGoesUpOnTheNextStep)
{
    device->keys = {SDLK_SPACE};
    input.UpdateImplKeyState(SDLK_SPACE, TriggerKeyState::down);
    EXPECT_EQ(Step(L"space"), KeyState::down);
    EXPECT_EQ(Step(L"space"), KeyState::pressed_start);
    // Only the device changes and no up event is sent. The next step finds the raw flag down with
    // the key up on the device, and lets go.
    device->keys.clear();
    EXPECT_EQ(Step(L"space"), KeyState::up);
    EXPECT_EQ(Step(L"space"), KeyState::none);
}

// The device shows no button at all during both steps. A refresh that overruled a flag changed in
// the same frame would turn the press into nothing; instead the first step gives down and the
// second up.
TEST_F(DeviceRefreshTest, APressAndReleaseWithinOneFrameStillClicks)
{
    // The release waits for the next frame; the device already reads the button up.
    input.UpdateZavKeyState(L"l.click", TriggerKeyState::down);
    input.UpdateZavKeyState(L"l.click", TriggerKeyState::up);
    EXPECT_EQ(Step(L"l.click"), KeyState::down);
    EXPECT_EQ(Step(L"l.click"), KeyState::up);
}

TEST_F(DeviceRefreshTest, EitherKeyOfANameHoldsIt)
{
    device->keys = {SDLK_KP_ENTER};
    device->buttons = 4;
    input.UpdateImplKeyState(SDLK_KP_ENTER, TriggerKeyState::down);
    input.UpdateZavKeyState(L"r.click", TriggerKeyState::down);
    // Return is up on the device the whole time. If the refresh asked only for that code, "enter"
    // would go up on the second step instead of reaching pressed_start and pressed.
    for (const KeyState expected : {KeyState::down, KeyState::pressed_start, KeyState::pressed}) {
        EXPECT_EQ(Step(L"enter"), expected);
        EXPECT_EQ(input.GetZavKeyStateInfo(L"r.click").state, expected);
    }
    // A key nobody pressed follows the device too.
    device->keys.insert(SDLK_a);
    EXPECT_EQ(Step(L"a"), KeyState::down);
}

// Built without the fixture, so the application type is not set to 1. The device reports the key
// as held, yet the state stays idle over a full step.
TEST(InputMgrRawStatesTest, OutsideThePlayerTheDeviceIsNotRead)
{
    CInputMgr input;
    auto device = std::make_unique<FakeDevice>();
    device->keys = {SDLK_b};
    input.SetDeviceState(std::move(device));
    input.StartFrame();
    input.EndFrame();
    input.StartFrame();
    EXPECT_EQ(input.GetZavKeyStateInfo(L"b").state, KeyState::none);
}

}  // namespace
}  // namespace zav
