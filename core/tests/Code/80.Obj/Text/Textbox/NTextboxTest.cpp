// Plain text editing in a text box: appending, removing the last character, clearing.
#include "Code/80.Obj/Text/Textbox/NTextbox.h"

#include <gtest/gtest.h>

#include <string>

#include "Support/CheckCapture.h"

namespace zav {
namespace {

TEST(STextboxTest, PopLastCharRemovesOneCodePointFromBothTexts)
{
    sTextbox state;
    state.AppendText(L"a\u304B\U0001F600");
    state.PopLastChar();
    EXPECT_EQ(state.getString(), L"a\u304B");
    EXPECT_EQ(state.getFormattedString(), L"a\u304B");
    state.PopLastChar();
    state.PopLastChar();
    EXPECT_EQ(state.getString(), L"");
    // An empty box stays empty.
    state.PopLastChar();
    EXPECT_EQ(state.getString(), L"");
    EXPECT_EQ(state.getFormattedString(), L"");
}

TEST(NTextboxTest, PushTextAppendsAndClearStartsOver)
{
    Testing::CheckCapture capture;
    NTextbox box(NType::textbox, L"tb");
    EXPECT_TRUE(box.PushText(L"a", false, false, false));
    EXPECT_TRUE(box.PushText(L"b", false, false, false));
    EXPECT_EQ(box.GetState().getString(), L"ab");

    box.GetState(NStateGetMethod::PUSH).PopLastChar();
    EXPECT_EQ(box.GetState().getString(), L"a");
    EXPECT_TRUE(box.PushText(L"\u304B", false, false, false));
    EXPECT_EQ(box.GetState().getString(), L"a\u304B");

    EXPECT_TRUE(box.PushText(L"new", true, false, false));
    EXPECT_EQ(box.GetState().getString(), L"new");
    EXPECT_EQ(box.GetState().getFormattedString(), L"new");
    EXPECT_FALSE(box.IsWaiting());
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

// The shell copies a state into another, so the copy must carry the text.
TEST(NTextboxTest, CopyingAStateCopiesItsText)
{
    NTextbox box(NType::textbox, L"tb");
    box.PushText(L"typed", false, false, false);
    sTextbox copy;
    copy = box.GetState();
    EXPECT_EQ(copy.getString(), L"typed");
}

}  // namespace
}  // namespace zav
