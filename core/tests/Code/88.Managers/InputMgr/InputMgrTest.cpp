// The input collection frame around an update step, and releasing every key at once.
#include "Code/88.Managers/InputMgr/InputMgr.h"

#include <gtest/gtest.h>

#include "Support/CheckCapture.h"

namespace zav {
namespace {

// StartFrame resets what belongs to one step, namely the taken click, the wheel notches and the
// changed and consumed marks, but leaves the key's state alone.
TEST(InputMgrFrameTest, StartFrameClearsTheStepsMarksAndKeepsTheStates)
{
    CInputMgr input;
    CInputMgr::FrameData& data = input.CurFrameData();
    data.click_taken = true;
    data.wheel_delta = 2;
    // Both marks start out true, so the false values below can only come from the frame change.
    input.GetZavKeyStateInfo(L"l.click") = {true, KeyState::pressed, true};

    input.EndFrame();
    input.StartFrame();

    EXPECT_FALSE(data.click_taken);
    EXPECT_EQ(data.wheel_delta, 0);
    const CInputMgr::KeyStateInfo& click = input.GetZavKeyStateInfo(L"l.click");
    EXPECT_FALSE(click.changed);
    EXPECT_FALSE(click.consumed);
    EXPECT_EQ(click.state, KeyState::pressed);
}

// A second StartFrame without an EndFrame reports and returns before clearing, so input already
// collected in the open frame survives.
TEST(InputMgrFrameTest, OpeningAnOpenFrameIsOneFailedCheckAndChangesNothing)
{
    CInputMgr input;
    input.StartFrame();
    input.CurFrameData().wheel_delta = -1;
    input.GetZavKeyStateInfo(L"r.click").consumed = true;

    Testing::CheckCapture capture;
    input.StartFrame();
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(capture.Count("FAILED CHECK: !_frame_started"), 1) << capture.Text();
    EXPECT_EQ(input.CurFrameData().wheel_delta, -1);
    EXPECT_TRUE(input.GetZavKeyStateInfo(L"r.click").consumed);

    // Closed again, the frame opens as usual.
    input.EndFrame();
    input.StartFrame();
    // The capture has been counting since before the failure, so a total still at 1 means this
    // opening raised no check.
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(input.CurFrameData().wheel_delta, 0);
}

// Held states become up; up and none stay as they are, so an idle key gets no release it never
// had.
TEST(InputMgrFrameTest, ReleaseAllKeysLetsGoOfEveryHeldKey)
{
    struct Case {
        KeyState before;
        KeyState after;
    };
    const Case cases[] = {
        {KeyState::down, KeyState::up},  {KeyState::pressed_start, KeyState::up},
        {KeyState::pressed, KeyState::up}, {KeyState::up, KeyState::up},
        {KeyState::none, KeyState::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KeyStateToString(c.before));
        CInputMgr input;
        input.StartFrame();
        // Writes the state directly, past the raw flag, to reach every starting state without
        // stepping.
        input.GetZavKeyStateInfo(L"wheel.click").state = c.before;
        input.ReleaseAllKeys();
        EXPECT_EQ(input.GetZavKeyStateInfo(L"wheel.click").state, c.after);
        // The mark is set on every entry, including keys that were idle.
        for (const auto& [name, info] : input.CurFrameData().zavkey_states)
            EXPECT_TRUE(info.changed) << std::string(name.begin(), name.end());
    }
}

}  // namespace
}  // namespace zav
