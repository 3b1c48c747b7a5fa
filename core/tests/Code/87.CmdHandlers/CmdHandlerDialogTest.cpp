// The dialog commands with a dialog script of the game: the question, a click on its yes or no
// button, the asking script held and released, and the lines the commands refuse.
#include <gtest/gtest.h>

#include <string>

#include "Code/80.Obj/UI/Dialog/NDialog.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/PointerHost.h"

namespace zav {
namespace {

using Testing::PointerHost;

// Two buttons, dlg_yes at (100, 100) and dlg_no at (300, 100), 64 x 32, whose clicks answer.
constexpr const char* kDialogScript = "button dlg_yes yes.png 100 100 0 dialogResult yes\n"
                                      "button dlg_no no.png 300 100 0 dialogResult no\n"
                                      "wait msgboxSelect\n"
                                      "SystemLog \"dialog end\"\n";

// Images and scripts are written before the game starts, since the first line of the main script
// may already refer to dialog.txt. The function returns void because ASSERT_TRUE can be used only
// in such functions.
void StartDialogGame(PointerHost& host, const char* main)
{
    host.WriteImage("yes.png", 64, 32, {0, 255, 0, 255});
    host.WriteImage("no.png", 64, 32, {255, 0, 0, 255});
    host.WriteScript("dialog.txt", kDialogScript);
    host.WriteScript("plain.txt", "SystemLog \"plain\"\n");
    ASSERT_TRUE(host.StartSized(main));
}

// Press and release happen at one point, which makes them a click, and the steps give the button's
// command time to run. The pointer is then parked at (600, 340), clear of both buttons, so the
// next click starts from outside them.
void Click(PointerHost& host, float x, float y)
{
    host.MoveTo(x, y);
    host.Press();
    host.Release();
    host.Steps(5);
    host.MoveTo(600, 340);
}

NDialog& Dialog() { return NDialog::GetInstance(); }

// How often SystemLog showed the text (the line's own echo does not count).
int Shown(PointerHost& host, const std::string& text) { return host.LogCount(text + "\n\n[Stack]"); }

// Steps until the dialog script shows its buttons and waits for an answer.
bool WaitForAnswer(PointerHost& host)
{
    // Top() is tested first because it may be null. The state is reached by the dialog script's
    // "wait msgboxSelect" line, which comes after both buttons have been created.
    return host.StepUntil([&] { return host.Top() && host.Top()->getParserState() == ParserState::WAIT_MSGBOXSEL; });
}

TEST(CmdHandlerDialog, YesRunsTheLineOnceAndReleasesBothScripts)
{
    PointerHost host;
    // The long wait at the end keeps the main script alive after the first dialog, so the later
    // questions still have a running game script behind them.
    StartDialogGame(host, "setDialogScript dialog.txt\n"
                          "dialog \"Quit?\" SystemLog \"yes ran\"\n"
                          "SystemLog \"main after\"\n"
                          "wait 100000\n");
    ASSERT_TRUE(WaitForAnswer(host)) << host.Log();
    EXPECT_TRUE(Dialog()._active);
    EXPECT_EQ(host.VarText(L"vn_msg_str"), "Quit?");
    // The line after the question has not run, so the asking script is held while the dialog is
    // open.
    EXPECT_EQ(Shown(host, "main after"), 0);

    // The centre of dlg_yes: 100 + 64 / 2 = 132 across and 100 + 32 / 2 = 116 down.
    Click(host, 132, 116);
    // The line break in front ties the match to the start of a log line, so the name inside other
    // text is not counted.
    EXPECT_EQ(host.LogCount("\nNDialog::FinishImmediate"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("WAIT_MSGBOXSEL COMPLETE: RELEASING WAIT_MSGBOXSEL"), 1) << host.Log();
    host.Steps(10);
    // The answer releases both scripts: the dialog script passes its wait and logs its last line,
    // and the main script goes on behind the question.
    EXPECT_EQ(Shown(host, "dialog end"), 1) << host.Log();
    EXPECT_EQ(Shown(host, "main after"), 1) << host.Log();
    EXPECT_EQ(Shown(host, "yes ran"), 1) << host.Log();
    EXPECT_FALSE(Dialog()._active);

    // A no runs nothing, and a later yes without a dialog runs nothing again.
    ASSERT_EQ(host.Run(L"dialog \"Again?\" SystemLog \"second yes\""), CommandResult::success);
    ASSERT_TRUE(WaitForAnswer(host)) << host.Log();
    ASSERT_TRUE(Dialog()._active);
    // The centre of dlg_no: 300 + 64 / 2 = 332 across, at the same height as the yes button.
    Click(host, 332, 116);
    host.Steps(10);
    EXPECT_EQ(Shown(host, "second yes"), 0) << host.Log();
    EXPECT_FALSE(Dialog()._active);
    // An answer with no dialog open is accepted but must find no line to run, neither the one
    // already used nor the one that was refused with no.
    EXPECT_EQ(host.Run(L"dialogResult yes"), CommandResult::success);
    host.Steps(5);
    EXPECT_EQ(Shown(host, "yes ran"), 1) << host.Log();
    EXPECT_EQ(Shown(host, "second yes"), 0) << host.Log();
}

TEST(CmdHandlerDialog, EdgesOfTheDialogCommands)
{
    PointerHost host;
    // The main script sets the dialog script and then waits, so every question below is asked by
    // the test itself.
    StartDialogGame(host, "setDialogScript dialog.txt\nwait 100000\n");
    // setDialogScript has to run before the first question is asked.
    host.Steps(3);
    {
        SCOPED_TRACE("a capitalised Yes answers no");
        ASSERT_EQ(host.Run(L"dialog \"One?\" SystemLog \"one ran\""), CommandResult::success) << host.Log();
        ASSERT_TRUE(WaitForAnswer(host)) << host.Log();
        ASSERT_TRUE(Dialog()._active);
        // Kept for two uses: to see that a second question does not replace the dialog, and to run
        // a line in the name of the dialog script.
        const int32_t dialogParser = Dialog()._parser_unique_id;
        {
            SCOPED_TRACE("a second dialog while one is open changes nothing");
            // The second question is dropped although its command reports success; message text
            // and dialog script remain those of the first.
            EXPECT_EQ(host.Run(L"dialog \"Two?\" SystemLog \"two ran\""), CommandResult::success);
            EXPECT_EQ(host.VarText(L"vn_msg_str"), "One?");
            EXPECT_EQ(Dialog()._parser_unique_id, dialogParser);
        }
        {
            SCOPED_TRACE("the dialog script cannot open a dialog");
            host.ClearLog();
            // The id makes the dialog script the source of this line. From there the command fails
            // and logs a note, whereas the same attempt from outside is ignored with success.
            EXPECT_EQ(host.RunFetched(L"dialog \"Inner?\"", dialogParser), CommandResult::failure_no_error);
            EXPECT_EQ(host.LogCount("[CCommandMgr::ExecuteMessageBox] messagebox script already running. return."), 1)
                << host.Log();
        }
        {
            SCOPED_TRACE("outside gameplay mode both commands give 8");
            // Both commands check the mode before they touch the dialog, which is why it is still
            // active below.
            host.Core().gameplaymode = false;
            EXPECT_EQ(host.Run(L"dialog \"Three?\""), CommandResult::failure_play_mode_only);
            EXPECT_EQ(host.Run(L"dialogResult yes"), CommandResult::failure_play_mode_only);
            EXPECT_TRUE(Dialog()._active);
            // Without this the next answer would be refused too, and the dialog would stay open.
            host.Core().gameplaymode = true;
        }
        // Only the exact lower-case word counts as yes. Other spellings still close the dialog but
        // do not run its line.
        EXPECT_EQ(host.Run(L"dialogResult Yes"), CommandResult::success);
        host.Steps(10);
        EXPECT_EQ(Shown(host, "one ran"), 0) << host.Log();
        EXPECT_FALSE(Dialog()._active);
    }
    {
        SCOPED_TRACE("a dialog script that ends without an answer leaves no dialog open");
        // This script has no wait, so it logs its text and ends at once.
        ASSERT_EQ(host.Run(L"setDialogScript plain.txt"), CommandResult::success);
        ASSERT_EQ(host.Run(L"dialog \"Plain?\" SystemLog \"plain yes\""), CommandResult::success);
        host.Steps(10);
        EXPECT_EQ(Shown(host, "plain"), 1) << host.Log();
        EXPECT_FALSE(Dialog()._active);
        EXPECT_EQ(host.Run(L"dialogResult yes"), CommandResult::success);
        host.Steps(5);
        // The question's line has run exactly once by now, although its dialog script ended
        // without an answer.
        EXPECT_EQ(Shown(host, "plain yes"), 1) << host.Log();
    }
    {
        SCOPED_TRACE("without a dialog script the line runs at once");
        // The command accepts a name without a file; the absence is noticed when a question is
        // asked.
        ASSERT_EQ(host.Run(L"setDialogScript missing.txt"), CommandResult::success);
        host.ClearLog();
        ASSERT_EQ(host.Run(L"dialog \"Gone?\" SystemLog \"gone yes\""), CommandResult::success);
        host.Steps(5);
        // One copy of the log is searched three times, so the positions found can be compared with
        // one another.
        const std::string log = host.Log();
        const size_t handler = log.find("[CCommandMgr::ExecuteMessageBox] messagebox does not exist. continue");
        const size_t dialog = log.find("[NDialog] dialog script does not exist. continue. ");
        const size_t ran = log.find("gone yes\n\n[Stack]");
        // These checks must come before the comparisons: npos is the largest size_t, so a missing
        // "gone yes" would make both of them pass.
        ASSERT_NE(handler, std::string::npos) << log;
        ASSERT_NE(dialog, std::string::npos) << log;
        ASSERT_NE(ran, std::string::npos) << log;
        EXPECT_LT(handler, ran);
        EXPECT_LT(dialog, ran);
        EXPECT_EQ(Shown(host, "gone yes"), 1) << log;
    }
}

}  // namespace
}  // namespace zav
