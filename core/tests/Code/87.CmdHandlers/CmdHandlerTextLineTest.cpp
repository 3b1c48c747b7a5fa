// Text lines played through real scripts in the script host: escapes, continuations and scenario
// lines, when the script waits, text that overflows its box, and the settings commands. The box
// "tb" (DejaVu Sans, 32 px) is the box in use before the script reads its first line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CommandResultRecorder.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// Plays short scripts and single commands through a script host and checks what they leave in the
// text box, the clipboard, the log and the command results. StartWith builds a host with the box
// "tb" ready, a step lets the script read up to its next wait, and LineReadOn clicks past that
// wait. Many scripts close with a line that sets the variable "after", so its value tells whether
// reading got that far. The table tests start over for each row, which keeps one row's settings
// and log out of the next.
constexpr int32_t kLineBoxW = 800;
constexpr int32_t kLineBoxH = 200;

class CmdHandlerTextLine : public ::testing::Test {
protected:
    // Starts the host (play mode) with the script and makes "tb" the box in use; the script reads
    // its first line at the first step.
    void StartWith(const std::string& script, int32_t height = kLineBoxH, NType type = NType::textbox)
    {
        // Calling emplace again destroys the previous host before building the new one, so a test
        // may call StartWith repeatedly, once for each row.
        host.emplace();
        // The font has to be in place before LineAddBox loads it by name further down.
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        ASSERT_TRUE(host->Start(script));
        // The headless host leaves fonts to the text commands; the engine game ends it.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        box = LineAddBox(L"tb", type, height);
        host->Sys().curUseTextboxName.setCurVal(L"tb");
    }

    // Needs a started host, the font file and the font manager, in the state StartWith leaves
    // them. The checks are EXPECT because ASSERT returns without a value, which does not compile
    // in a function that returns the box.
    std::shared_ptr<NTextbox> LineAddBox(const std::wstring& name, NType type, int32_t height = kLineBoxH)
    {
        auto made = std::make_shared<NTextbox>(type, name, kLineBoxW, height);
        sTextbox& state = made->GetState();
        EXPECT_TRUE(state.loadFontFromFile(L"DejaVuSans.ttf")) << host->Log();
        state.getCurFaceInfo().setCharacterSize(32);
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(made));
        return made;
    }

    // Gives the whole text the box holds, including the part that is still flowing in, so no
    // frames have to be drawn before comparing.
    std::wstring Shown() { return box->GetState().getString(); }
    ParserState State() { return host->Main()->getParserState(); }

    // Reads on from a text wait as the player's click does: the first click may only complete a text
    // still flowing in.
    void LineReadOn()
    {
        // The loop ends as soon as a click releases the wait. The limit of three keeps a script
        // that stays waiting from hanging the test.
        for (int click = 0; click < 3 && State() == ParserState::PARSE_FIN; ++click)
            EXPECT_EQ(host->Run(L"continueRead"), CommandResult::success);
        // The click just releases the wait; this step is what reads the following lines.
        host->Step();
    }

    std::optional<Testing::ScriptHost> host;
    std::shared_ptr<NTextbox> box;
};

// ---- Text lines and escapes ----

struct LineTextCase {
    const char* name;
    const char* script;
    const wchar_t* shown;
    // Blank lines count too: "fufuhaha\n\nasdf" has 3.
    size_t lines;
    bool waits;
    // The last clipboard entry. A continuation adds just its own piece, with the line break before
    // it if there is one, and not the whole text of the box.
    const char* clipboard;
};

TEST_F(CmdHandlerTextLine, TextLinesShowTheirTextWithEscapesAndContinuations)
{
    // Mind the two levels of escapes: \\n in a script is a backslash and an n, which the text line
    // turns into a break, while \n ends the script line. After -" or at the start of a scenario
    // line, a dot stands for one line break. Spaces after the dot are kept, but those before
    // "second" are dropped.
    const LineTextCase cases[] = {
        {"plain", "\"Hello\n", L"Hello", 1, false, "Hello"},
        {"line break", "\"this is\\nthe start\n", L"this is\nthe start", 2, false, "this is\nthe start"},
        {"backslash", "\"a\\\\b\n", L"a\\b", 1, false, "a\\b"},
        {"wait mark", "\"Hello\\w\n", L"Hello", 1, true, "Hello"},
        {"continuation", "\"this is the start\n-\" fufuhaha\n", L"this is the start fufuhaha", 1, false,
         " fufuhaha"},
        {"continuation on a new line", "textAutoNewline true\n\"this is the start\n-\" fufuhaha\n",
         L"this is the start\n fufuhaha", 2, false, "\n fufuhaha"},
        {"one dot", "\"fufuhaha\n-\".  asdf\n", L"fufuhaha\n  asdf", 2, false, "\n  asdf"},
        {"two dots", "\"fufuhaha\n-\"..asdf\n", L"fufuhaha\n\nasdf", 3, false, "\n\nasdf"},
        // The closing '~' line is the "var after" of every case.
        {"scenario lines", "\"first\n  second\n.third\n", L"firstsecond\nthird", 2, false, "\nthird"},
    };
    for (const LineTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(std::string(c.script) + "~var after = 1\n");
        host->Step();
        EXPECT_EQ(Shown(), c.shown) << host->Log();
        EXPECT_EQ(box->GetState().getNLines().size(), c.lines);
        // The end of the script waits too: whether the last line ran tells.
        EXPECT_EQ(host->VarText(L"after") != "<missing>", !c.waits);
        ASSERT_FALSE(host->Shell().clipboard.empty());
        EXPECT_EQ(host->Shell().clipboard.back(), c.clipboard);
        EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
        // The flag is still set while the script rests on a waiting text and is cleared once the
        // variable line has run.
        EXPECT_EQ(host->Main()->parsing_scenario.getCurVal(), c.waits);
    }
}

TEST(CmdHandlerTextLineScript, ALineFlowsIntoTheBoxTheScriptChoseAndReachesTheClipboard)
{
    Testing::ScriptHost host;
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    ASSERT_TRUE(host.Start("textbox tb 0 0 81 800 200 DejaVuSans.ttf 32\nuseTextbox tb\n\"Hello\n~var after = 1\n"));
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    // The text has no wait mark, so the variable line runs while "Hello" is still flowing in,
    // which the checks below rely on.
    ASSERT_TRUE(host.StepUntil([&host] { return host.VarText(L"after") != "<missing>"; })) << host.Log();
    const auto box = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"tb"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetState().getString(), L"Hello");
    // It flows in rather than showing at once (the frames that draw it are the text box's own
    // tests); the reader's click completes it.
    EXPECT_TRUE(box->getTextCurrentlyFlowing());
    EXPECT_EQ(host.Run(L"continueRead"), CommandResult::success);
    EXPECT_FALSE(box->getTextCurrentlyFlowing());
    EXPECT_EQ(box->getDisplayedText(), L"Hello");
    // Exactly one entry: completing the text with a click must not copy it a second time.
    EXPECT_EQ(host.Shell().clipboard, (std::vector<std::string>{"Hello"}));
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

// ---- Waits ----

struct LineWaitCase {
    const char* name;
    int appType;
    const char* script;
    // readlineno at each stop, reading on after each.
    std::vector<int32_t> stops;
    // One result for each run of the text line command, blank lines included; continuations are
    // not recorded here.
    std::vector<CommandResult> newLineResults;
    const char* refused;
    const wchar_t* shown;
};

TEST_F(CmdHandlerTextLine, TextLinesWaitAsTheAutomaticWaitAndTheirMarksSay)
{
    const auto ok = CommandResult::success;
    const auto handled = CommandResult::failure_error_handled;
    const LineWaitCase cases[] = {
        {"1: plain waits, \\c does not", 3, "textAutoWait 1\n\"plain\n\"marked\\c\n", {2}, {ok, ok}, nullptr,
         L"marked"},
        {"0: only \\w waits", 3, "textAutoWait 0\n\"plain\n\"marked\\w\n\"plain again\n", {3}, {ok, ok, ok},
         nullptr, L"plain again"},
        {"2: a run of blank lines waits at its first", 3, "textAutoWait 2\n\"a\n\"\n\"\n\"\n", {3},
         {ok, ok, ok, ok}, nullptr, L"a"},
        {"2 by default: the first blank line of a script waits", 3, "\"\n\"a\n", {1}, {ok, ok}, nullptr, L"a"},
        {"player: a new text nothing waited for", 1, "\"first\n\"second\n", {}, {ok, handled},
         "(error) newline: 'second' being pushed, despite existing text: 'first' not having been waited on.",
         L"first"},
        {"player: a blank line between", 1, "\"first\n\"\n\"second\n", {2}, {ok, ok, ok}, nullptr, L"second"},
    };
    for (const LineWaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(std::string(c.script) + "~var after = 1\n");
        // Set before the first step, so that even the first line is read under the row's type.
        host->Core().app_type = c.appType;
        Testing::CommandResultRecorder recorder;
        // Attached before the first step as well, or the results of the first lines would be
        // missing from the list.
        recorder.Record(CCommandMgr::GetInstance().Commands().line, &NCommands::Execute_line);
        host->Step();
        std::vector<int32_t> stops;
        // The end of the script also leaves the parser in PARSE_FIN, so "after" has to be checked
        // to tell it from a text wait. The limit of five stops ends the loop if reading makes no
        // progress.
        while (host->VarText(L"after") == "<missing>" && State() == ParserState::PARSE_FIN && stops.size() < 5) {
            stops.push_back(host->Main()->readlineno);
            LineReadOn();
        }
        EXPECT_EQ(stops, c.stops);
        EXPECT_NE(host->VarText(L"after"), "<missing>");
        EXPECT_EQ(recorder.results, c.newLineResults);
        EXPECT_EQ(Shown(), c.shown);
        if (c.refused) {
            EXPECT_EQ(host->LogCount(c.refused), 1) << host->Log();
        } else {
            EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
        }
        host->Core().app_type = 3;
    }
}

// ---- Overflow ----

TEST_F(CmdHandlerTextLine, OverflowingTextWaitsAndShowsItsRestAsANewText)
{
    // The box holds four lines of 32 px text.
    const std::string lines = "\"fufuhaha\n-\".asdf\n-\".qwe\n-\".wer\n-\".ert\n-\".rty\n~var after = 1\n";
    StartWith("textOverflowAutoWait true\n" + lines);
    Testing::CommandResultRecorder recorder;
    recorder.Record(CCommandMgr::GetInstance().Commands().lineCont, &NCommands::Execute_lineCont);
    host->Step();
    EXPECT_EQ(State(), ParserState::PARSE_FIN);
    const auto ok = CommandResult::success;
    // The three successes are "asdf", "qwe" and "wer", which fill lines two to four. "ert" would
    // be the fifth line, so its command asks to be run again.
    EXPECT_EQ(recorder.results, (std::vector<CommandResult>{ok, ok, ok, CommandResult::rerun_next_frame}));
    EXPECT_EQ(host->VarText(L"after"), "<missing>");
    // Emptied so that the next comparison sees just the runs after the click: "ert" once more,
    // then "rty".
    recorder.results.clear();
    // The line break that starts the fifth line is laid out; its text is not.
    EXPECT_EQ(Shown(), L"fufuhaha\nasdf\nqwe\nwer\n");
    // The line break has already been used up, so the new text starts with "ert" and not with a
    // blank line.
    EXPECT_EQ(box->GetState().formatSettings.text_overflow_next, L"ert");

    LineReadOn();
    EXPECT_EQ(recorder.results, (std::vector<CommandResult>{ok, ok}));
    EXPECT_NE(host->VarText(L"after"), "<missing>");
    EXPECT_EQ(Shown(), L"ert\nrty");
    const std::vector<std::string>& clipboard = host->Shell().clipboard;
    // Guards the end() - 3 below, which would be out of range on a shorter list.
    ASSERT_GE(clipboard.size(), 3u);
    // "ert" is copied twice, first with its line break when it overflowed and then without it when
    // it ran again as a new text.
    EXPECT_EQ(std::vector<std::string>(clipboard.end() - 3, clipboard.end()),
              (std::vector<std::string>{"\nert", "ert", "\nrty"}));
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();

    // Without the wait the rest is cut, with its error, and the script reads on.
    StartWith("textOverflowAutoWait false\n" + lines);
    host->Step();
    EXPECT_NE(host->VarText(L"after"), "<missing>");
    EXPECT_EQ(Shown(), L"fufuhaha\nasdf\nqwe\nwer\n\n");
    // One error each for "ert" and "rty". Their line breaks stay in the text, hence the two at its
    // end.
    EXPECT_EQ(host->LogCount("(error) textbox: 'tb' text overflows boundaries. cutting."), 2) << host->Log();

    // A box lower than one line takes no character: waiting would hand the same text to every page,
    // so it is cut as without the wait.
    StartWith("textOverflowAutoWait true\n\"fufuhaha\n~var after = 1\n", 70);
    // At 32 px four lines fit into 200, so one would fit into 70. The larger size makes a single
    // line too high, and it must be set before the step lays out the text.
    box->GetState().getCurFaceInfo().setCharacterSize(60);
    host->Step();
    EXPECT_NE(host->VarText(L"after"), "<missing>");
    EXPECT_EQ(Shown(), L"");
    EXPECT_EQ(box->GetState().formatSettings.text_overflow_next, L"");
    EXPECT_EQ(host->LogCount("(error) textbox: 'tb' text overflows boundaries. cutting."), 1) << host->Log();
}

// ---- Refusals and settings ----

struct LineCommandCase {
    const char* name;
    std::function<void(Testing::ScriptHost&)> before;
    const wchar_t* line;
    CommandResult result;
    // Null means that the log is not checked, which also holds for the refused settings commands.
    const char* logged;
    // Looks at the settings after the command. For a refused setting it expects the starting
    // value: "textOverflowAutoWait 0" leaves the wait on, since the switch takes true or false and
    // not a number.
    std::function<bool(SysVars&)> holds;
};

TEST_F(CmdHandlerTextLine, RefusalsAndSettingsCommands)
{
    const auto none = [](Testing::ScriptHost&) {};
    const auto any = [](SysVars&) { return true; };
    const LineCommandCase cases[] = {
        {"no box in use", [](Testing::ScriptHost& h) { h.Sys().curUseTextboxName.setCurVal(L""); }, L"\"Hello",
         CommandResult::failure_error_handled,
         "(error) no textbox exists with name: ''. cannot display line (curUseTextbox: '')", any},
        {"continuation into a text object",
         [this](Testing::ScriptHost& h) {
             // The object manager keeps this second box alive after the returned pointer is
             // dropped. "tb" stays as it was, and it is still the one Shown reads.
             LineAddBox(L"speaker", NType::text);
             h.Sys().curUseTextboxName.setCurVal(L"speaker");
         },
         L"-\" more", CommandResult::failure_error_handled, "(error) 'text' objs cannot continue text. name: 'speaker'",
         any},
        {"continuation of a box showing table lines",
         [this](Testing::ScriptHost&) {
             // The table of cases is built before StartWith has made a box. Reaching it through
             // the captured fixture when the row runs gives the current one.
             box->GetState().formatSettings.table_text_infos.push_back({L"/scripts/lines.csv", 1});
         },
         L"-\" more", CommandResult::failure_error_handled,
         "(error) cannot continue a regular scenario line from a textbox using a text table line. name: 'tb'", any},
        {"explicit clear", [](Testing::ScriptHost& h) { h.Sys().textExplicitClear.setCurVal(true); }, L"\"Hello",
         CommandResult::error_invalid_input, "(error) textExplicitClear true. cannot execute.", any},
        {"textAutoWait 1", none, L"textAutoWait 1", CommandResult::success, nullptr,
         [](SysVars& s) { return s.textAutoWaitMethod.getCurVal() == TextAutoWaitMethod::on_text_wait; }},
        {"textAutoWait 2", none, L"textAutoWait 2", CommandResult::success, nullptr,
         [](SysVars& s) { return s.textAutoWaitMethod.getCurVal() == TextAutoWaitMethod::on_text_newline; }},
        {"textAutoWait yes", none, L"textAutoWait yes", CommandResult::error_invalid_input, nullptr,
         [](SysVars& s) { return s.textAutoWaitMethod.getCurVal() == TextAutoWaitMethod::on_text_newline; }},
        {"textAutoNewline 1", none, L"textAutoNewline 1", CommandResult::error_invalid_input, nullptr,
         [](SysVars& s) { return !s.textAutoNewline.getCurVal(); }},
        {"textAutoNewline true", none, L"textAutoNewline true", CommandResult::success, nullptr,
         [](SysVars& s) { return s.textAutoNewline.getCurVal(); }},
        {"textOverflowAutoWait false", none, L"textOverflowAutoWait false", CommandResult::success, nullptr,
         [](SysVars& s) { return !s.textOverflowAutoWait.getCurVal(); }},
        {"textOverflowAutoWait 0", none, L"textOverflowAutoWait 0", CommandResult::error_invalid_input, nullptr,
         [](SysVars& s) { return s.textOverflowAutoWait.getCurVal(); }},
    };
    for (const LineCommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith("SystemLog \"ready\"\n");
        host->Step();
        c.before(*host);
        // Drops what the start and the preparation logged, so the count of 1 below belongs to the
        // command alone.
        host->ClearLog();
        EXPECT_EQ(host->Run(c.line), c.result);
        if (c.logged) {
            EXPECT_EQ(host->LogCount(c.logged), 1) << host->Log();
        }
        EXPECT_TRUE(c.holds(host->Sys()));
        // A refused line leaves the box as it was.
        if (c.result != CommandResult::success) {
            EXPECT_EQ(Shown(), L"");
        }
    }
}

// ---- The host transcript ----

TEST_F(CmdHandlerTextLine, AHostOfType4KeepsTheShownTextsInItsTranscript)
{
    StartWith("\"this is the start\n-\" fufuhaha\n\"\n\"next\n~var after = 1\n");
    host->Core().app_type = 4;
    host->Step();
    LineReadOn();
    EXPECT_NE(host->VarText(L"after"), "<missing>");
    // In the transcript a new text follows two line breaks and a continuation follows one, even
    // though the box itself joins the continuation to its line. The blank text line that waits
    // adds nothing.
    EXPECT_EQ(CoreHelper::App().HostTranscript(), L"\n\nthis is the start\n fufuhaha\n\nnext");
    host->Core().app_type = 3;
}

}  // namespace
}  // namespace zav
