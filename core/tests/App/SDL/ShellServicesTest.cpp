// The window services the shell gives the engine.
#include <SDL.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "App/SDL/App.h"
#include "App/SDL/ShellTest.h"
#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"

namespace zav::Testing {
namespace {

using ShellServicesTest = ShellTest;

TEST_F(ShellServicesTest, ABoxShowsItsDecoratedTitleAndSplitsLinesAtBackslashN)
{
    EXPECT_EQ(CoreApp::MyApp::DecorateTitle("T - Zavren"), "T - Zavren (17.5.0)          ");
    EXPECT_TRUE(CoreApp::MyApp::MessageBoxesSuppressed());

    // Queued for the next update step, then written out: there is no display to show it on.
    ::testing::internal::CaptureStderr();
    // The doubled backslash passes a backslash and the letter n, not a line break; the output
    // checked below has a real line break in its place.
    Shell().ShowNativeMessageBox("first\\nsecond", "T");
    const std::string before = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    // Runs what the box queued. The first capture, closed before this call, must not hold the
    // title, which shows that the box does not write at once.
    CoreMgr::GetInstance().RunEventFunctions(true);
    const std::string shown = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(before.find("T - Zavren"), std::string::npos);
    EXPECT_NE(shown.find("T - Zavren (17.5.0)          \nfirst\nsecond"), std::string::npos) << shown;
}

TEST_F(ShellServicesTest, TheErrorAndFatalBoxesUseTheirTitles)
{
    ::testing::internal::CaptureStderr();
    // True means the box was handled, though nothing is written until the queued functions run on
    // the next line.
    EXPECT_TRUE(Shell().ShowNativeMessageBoxError("broken"));
    CoreMgr::GetInstance().RunEventFunctions(true);
    // No RunEventFunctions follows: a fatal box must write itself out within the call, as there
    // may be no further update step.
    Shell().ShowNativeMessageBoxFatal("gone");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Zavren ERROR (17.5.0)          \nbroken"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Zavren FATAL (17.5.0)          \ngone"), std::string::npos) << shown;
}

TEST_F(ShellServicesTest, AFatalBoxOffTheCoreThreadIsOnlyWrittenOut)
{
    ::testing::internal::CaptureStderr();
    std::thread worker([] { Shell().ShowNativeMessageBoxFatal("from a worker"); });
    // The capture is read only after the join, so the worker's output is complete. No queued
    // functions are run here either, so the text must come straight from the worker's call.
    worker.join();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Zavren FATAL (17.5.0)          \nfrom a worker"), std::string::npos) << shown;
}

// The game asked for no boxes: they become the script event "disallow_popups" and the error box
// still reports that it was handled.
TEST_F(ShellServicesTest, DisallowedPopupsRaiseTheScriptEventInstead)
{
    // Earlier boxes are written out, and echoed by the log's worker, before the capture starts.
    CoreMgr::GetInstance().RunEventFunctions(true);
    CLogMgr::GetInstance().RunOnWorkerForTests([] {}, true);
    // Empties the list that is counted at the end, so events raised by earlier tests do not add to
    // it.
    CParserMgr::GetInstance().DropTemporaries();

    CVNLayerMgr::GetInstance().SetScriptEvent(L"disallow_popups", 1, L"probe_popups");
    Shell().SetPopupsDisallowedForTests(true);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Shell().ShowNativeMessageBoxError("refused error"));
    Shell().ShowNativeMessageBox("refused note", "T");
    CoreMgr::GetInstance().RunEventFunctions(true);
    // The log's worker gets its turn inside the capture too; a refused text it echoed late would
    // otherwise be missed.
    CLogMgr::GetInstance().RunOnWorkerForTests([] {}, true);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // The shell is shared, so popups are allowed again and the script event is cleared before
    // later tests use them.
    Shell().SetPopupsDisallowedForTests(false);
    CVNLayerMgr::GetInstance().SetScriptEvent(L"disallow_popups", 1, L"");

    EXPECT_EQ(shown.find("refused error"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("refused note"), std::string::npos) << shown;
    int raised = 0;
    for (const auto& temporary : CParserMgr::GetInstance().GetTemporaries())
        raised += temporary.source == L"event: 'disallow_popups' type: '1'" ? 1 : 0;
    CParserMgr::GetInstance().DropTemporaries();
    // One event for the error box and one for the note; neither is dropped or merged with the
    // other.
    EXPECT_EQ(raised, 2);
}

TEST_F(ShellServicesTest, ScreenModeFourCoversTheDesktop)
{
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // Mode 4 ignores the size passed in and goes by the desktop, two pixels larger each way: a
    // desktop of 1920 by 1080 gives 1922 by 1082.
    Shell().setScreenMode(4, {0, 0});
    const CoreMath::Vector2i size = Shell().getWindowSize();
    EXPECT_EQ(size.x(), desktop.w + 2);
    EXPECT_EQ(size.y(), desktop.h + 2);
    // Returns to a window of the fixture's own size, which also leaves the shared shell as later
    // tests expect it.
    Shell().setScreenMode(1, {320, 180});
    EXPECT_EQ(Shell().getWindowSize().x(), 320);
    EXPECT_EQ(Shell().getWindowSize().y(), 180);
}

TEST_F(ShellServicesTest, TheClipboardIsLeftAloneUnlessDialogueCopyIsOn)
{
    // A known text put there first makes an unwanted write visible.
    ASSERT_EQ(SDL_SetClipboardText("before"), 0);
    CoreHelper::CoreVars().copy_dialogue_to_clipboard = false;
    Shell().setClipboardText("after");
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "before");
    // SDL hands out an allocated copy that the caller must free with SDL_free; the pointer is used
    // again for the second read.
    SDL_free(text);

    CoreHelper::CoreVars().copy_dialogue_to_clipboard = true;
    Shell().setClipboardText("after");
    // Switched off before the result is read, so the shared setting is back whatever the
    // comparison says.
    CoreHelper::CoreVars().copy_dialogue_to_clipboard = false;
    text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "after");
    SDL_free(text);
}

TEST_F(ShellServicesTest, TheAppResolutionAnswersTheRenderManager)
{
    // A width of 0 is refused with false. The valid size is accepted, and the render manager must
    // then report its width.
    EXPECT_FALSE(Shell().setAppResolution({0, 180}));
    EXPECT_TRUE(Shell().setAppResolution({320, 180}));
    EXPECT_EQ(CRenderMgr::GetInstance().GetRenderSize().x(), 320);
}

}  // namespace
}  // namespace zav::Testing
