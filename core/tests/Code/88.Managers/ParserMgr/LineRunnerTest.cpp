/*
 * Checks how one line of text becomes command runs: comment cutting, macro rewriting, splitting at
 * '|', tokenising, dispatch, and picking up again after a rerun, fetch or wait. Each test builds a
 * game on doubles, writes main.txt, calls Init and then either reads the script by frames or hands
 * a line straight to ParseHandler. What ran is read back from `logged`, filled by the log command,
 * and `lines`, filled by watched commands, along with captured log text and failed checks. Macros,
 * scenario mode and other switches live in shared variables or on the main parser, so a test sets
 * them before the line is read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"
#include "Support/ParserGame.h"

namespace zav {
namespace {

using Texts = std::vector<std::wstring>;
using Testing::ParserGame;

// A line runs either at once through ParseCmdLine or as the only line of the main script.
enum class Form { cmdLine, script };

const char* FormName(Form form) { return form == Form::cmdLine ? "ParseCmdLine" : "script"; }

// A parser game whose doubles also keep the full command line (`line`) of the commands a test
// watches, and whose main script is the given text.
class LineRunnerGame : public ParserGame {
public:
    // Records each run's info.line of a table command in `lines`.
    void Watch(const std::shared_ptr<NCommand>& command)
    {
        // The handler keeps a pointer to this game, so it may run only while the game lives. It
        // replaces the real command, whose side effects therefore do not happen.
        SwapHandler(command, [this](const ParseInfo& info) {
            lines.push_back(info.line);
            return CommandResult::success;
        });
    }
    void WatchNew(const std::wstring& word)
    {
        // Here the word becomes a new command. Runs go into the same `lines` as those of swapped
        // commands, so the order in `lines` is the order of execution across all watched words.
        AddCommand(word, [this](const ParseInfo& info) {
            lines.push_back(info.line);
            return CommandResult::success;
        });
    }

    // Opens main.txt with the text and reads it for one frame.
    CommandResult RunScript(const std::wstring& text)
    {
        WriteScript("main.txt", NHelper::ws2s(text));
        // The script must be on disk before this call, because Init opens main.txt.
        EXPECT_TRUE(Init());
        // One frame reads several lines as long as nothing asks to pause. A script that reruns or
        // waits needs further frames from the test.
        Frame();
        // The result comes from the parser, not from a return value of the line. It is the answer
        // of the last line read, so for a script of several lines the earlier results are lost.
        return Main()._previous_command_result.getCurVal();
    }

    // Gives both forms the same signature, so a table of cases can demand equal results from each.
    // The cmdLine branch still needs Init, since a line run at once also belongs to a parser and
    // fails without one.
    CommandResult Run(Form form, const std::wstring& line)
    {
        if (form == Form::script)
            return RunScript(line);
        // An empty file does not load: one blank line the parser has not read yet.
        WriteScript("main.txt", "\n");
        EXPECT_TRUE(Init());
        return ParseHandler::ParseCmdLine(ParseHandler::ParseInfo::CreateFromLine(line));
    }

    CommandList& Commands() { return CCommandMgr::GetInstance().Commands(); }

    // The text after macros and tokenising, with the tokens joined by single blanks; it can differ
    // from what the script says.
    std::vector<std::wstring> lines;
};

// Marks the record as a line of a script. Without the second argument CreateFromLine makes a line
// from outside, which may not use the '.' prefix, does not stop at a wait, and keeps its resume
// index in the record instead of the parser.
ParseHandler::ParseInfo ScriptLine(const std::wstring& line)
{
    return ParseHandler::ParseInfo::CreateFromLine(line, ParseType::normal);
}

TEST(LineRunnerTest, LinesRunTheSameThroughParseCmdLineAndAScript)
{
    struct Case {
        const char* what;
        std::wstring line;
        CommandResult result;
        Texts logged;
    } cases[] = {
        {"blank", L" \t ", CommandResult::success_blank_command_line, {}},
        {"byte-order mark dropped", L"\uFEFFlog a", CommandResult::success, {L"a"}},
        {"carriage return dropped", L"log b\r", CommandResult::success, {L"b"}},
        {"expression statements run nothing", L"log a | (1 + 2) | (3) | log b", CommandResult::success,
         {L"a", L"b"}},
        {"result of the last command", L"log a | nosuchcommand", CommandResult::error_unmatched_line, {L"a"}},
    };
    for (const Case& c : cases) {
        for (Form form : {Form::cmdLine, Form::script}) {
            // A fresh game for each form keeps `logged` from carrying over, so the lists can be
            // compared whole.
            LineRunnerGame game;
            Testing::LogCapture log;
            EXPECT_EQ(game.Run(form, c.line), c.result) << c.what << " / " << FormName(form);
            EXPECT_EQ(game.logged, c.logged) << c.what << " / " << FormName(form);
        }
    }
}

TEST(LineRunnerTest, ALineCommentIsCutBeforeTheLineIsSplit)
{
    // `cut` keeps the blanks in front of the comment, while `logged` shows the line after
    // tokenising. For " log a  // | log x  " the cut leaves " log a  " and the command gets "a".
    // Had the split at '|' come first, "log x" would have become a command of its own.
    struct Case {
        const char* what;
        std::wstring line;
        std::wstring cut;  // what CutLineComment leaves
        CommandResult result;
        Texts logged;
    } cases[] = {
        {"comment only", L"  // log x  ", L"  ", CommandResult::success_blank_command_line, {}},
        {"a comment from the first character", L"// log x", L"", CommandResult::success_blank_command_line, {}},
        {"cut before splitting", L" log a  // | log x  ", L" log a  ", CommandResult::success, {L"a"}},
        {"cut at the first of two", L"log a //b // c", L"log a ", CommandResult::success, {L"a"}},
        {"slashes after ':' are no comment", L"log a://b | log c", L"log a://b | log c", CommandResult::success,
         {L"a://b", L"c"}},
        // The line keeps the later comment; tokenising ends at its "//" word instead.
        {"slashes after ':' end the search", L"log http://x // c", L"log http://x // c", CommandResult::success,
         {L"http://x"}},
        {"slashes inside quotes are no comment", L"log \"x // y\" | log z // w", L"log \"x // y\" | log z ",
         CommandResult::success, {L"\"x // y\"", L"z"}},
        {"quoted slashes, then a comment", L"log \"//\" b // c", L"log \"//\" b ", CommandResult::success,
         {L"\"//\" b"}},
        {"single slashes are no comment", L"log a/b/ /c", L"log a/b/ /c", CommandResult::success, {L"a/b/ /c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring line = c.line;
        // Cuts in place, which is why it works on a copy: the untouched c.line is still needed for
        // the runs below.
        ParseHandler::CutLineComment(line);
        EXPECT_EQ(line, c.cut);
        for (Form form : {Form::cmdLine, Form::script}) {
            SCOPED_TRACE(FormName(form));
            LineRunnerGame game;
            EXPECT_EQ(game.Run(form, c.line), c.result);
            EXPECT_EQ(game.logged, c.logged);
        }
    }
}

TEST(LineRunnerTest, LineMacrosRewriteTheLineInDefinitionOrder)
{
    // Patterns are regular expressions searched in the whole line, before it is split. With A to B
    // and then B to asdf, "A 1" becomes "B 1" and then "asdf 1". With the two swapped, B finds
    // nothing in "asdf A", and A then leaves "asdf B", which is not looked at again. In the groups
    // case one macro rewrites both matches, on either side of the '|'.
    struct Case {
        const char* what;
        std::vector<std::pair<std::wstring, std::wstring>> macros;
        std::wstring line;
        Texts lines;
    } cases[] = {
        {"at the start", {{L"UC_CPos", L"datavar cur_posType ="}}, L"UC_CPos 23", {L"datavar cur_posType = 23"}},
        {"inside the line", {{L"UC_CPos", L"datavar cur_posType ="}}, L"asdf UC_CPos 23",
         {L"asdf datavar cur_posType = 23"}},
        {"a macro definition stays", {{L"UC_CPos", L"datavar cur_posType ="}}, L"macro UC_CPos \"x\"",
         {L"macro UC_CPos \"x\""}},
        {"a lua line stays", {{L"UC_CPos", L"datavar cur_posType ="}}, L"lua UC_CPos", {L"lua UC_CPos"}},
        {"each works on the result of the one before", {{L"A", L"B"}, {L"B", L"asdf"}}, L"A 1", {L"asdf 1"}},
        {"defined later applies later", {{L"B", L"asdf"}, {L"A", L"B"}}, L"asdf A", {L"asdf B"}},
        {"groups", {{L"SAY\\((\\w+)\\)", L"asdf $1"}}, L"SAY(hi) | SAY(ho)", {L"asdf hi", L"asdf ho"}},
    };
    for (const Case& c : cases) {
        for (Form form : {Form::cmdLine, Form::script}) {
            LineRunnerGame game;
            // Each expected line starts with one of the words watched here. Without a recording
            // handler the line would run the real command or match none, and `lines` would stay
            // empty.
            game.Watch(game.Commands().datavar);
            game.Watch(game.Commands().macro);
            game.Watch(game.Commands().lua);
            game.WatchNew(L"asdf");
            // The order of these set calls is the definition order, so the macros have to be held
            // as a list of pairs and not in a sorted map.
            for (const auto& [pattern, replacement] : c.macros)
                CoreHelper::SysVars().macros.getCurValMod().set(pattern, {replacement, L""});
            game.Run(form, c.line);
            EXPECT_EQ(game.lines, c.lines) << c.what << " / " << FormName(form);
        }
    }
}

TEST(LineRunnerTest, AnInvalidMacroIsReportedOnEveryLineAndLeftOut)
{
    LineRunnerGame game;
    game.WatchNew(L"asdf");
    auto& macros = CoreHelper::SysVars().macros.getCurValMod();
    // Opens a group and a character set and closes neither, so it cannot compile as a regular
    // expression. It stands before Q to show that a bad entry does not end the pass over the
    // macros.
    macros.set(L"([", {L"x", L""});
    macros.set(L"Q", {L"asdf", L""});
    Testing::LogCapture log;
    game.RunScript(L"Q 1\nQ 2\n");
    EXPECT_EQ(game.lines, (Texts{L"asdf 1", L"asdf 2"}));
    // One report for each of the two lines read.
    EXPECT_EQ(log.Count("invalid macro expression. src:([, dest:x"), 2);
}

// A line that runs again after a rerun is the same line; the next one is another.
TEST(LineRunnerTest, AMacroTooCostlyForALineIsReportedOnceForItAndLeftOut)
{
    LineRunnerGame game;
    // Thirty a's followed by "cb" make the pattern below fail slowly. (a+)+ can split 30 letters
    // into groups in 2^29 ways, over 500 million, and a backtracking matcher may try them all,
    // since a 'c' stands where the 'b' has to follow. The 'b' at the end does not help the match.
    const std::wstring costly = std::wstring(30, L'a') + L"cb";
    auto& macros = CoreHelper::SysVars().macros.getCurValMod();
    macros.set(L"(a+)+b", {L"x", L""});
    macros.set(L"Q", {L"log", L""});
    Testing::LogCapture log;
    // The first line has its macros applied twice, once before the rerun and once when it resumes,
    // yet it is reported once. The second line holds the same costly text but is a new line, so it
    // adds the second report.
    game.RunScript(L"Q " + costly + L" | rerun | Q c\nQ " + costly + L"\n");
    game.Frame();
    game.Frame();
    EXPECT_EQ(game.logged, (Texts{costly, L"c", costly}));
    EXPECT_EQ(log.Count("macro: pattern too costly: '(a+)+b'"), 2);
}

TEST(LineRunnerTest, MacrosOffForAScriptLeaveItsLinesAlone)
{
    LineRunnerGame game;
    game.WatchNew(L"asdf");
    // Unexpanded, the line calls Q itself, so Q has to exist as a command for the run to be
    // recorded.
    game.WatchNew(L"Q");
    CoreHelper::SysVars().macros.getCurValMod().set(L"Q", {L"asdf", L""});
    CoreHelper::SysVars().commandMacros.getCurValMod().set(L"Q", {L"asdf", L""});
    game.WriteScript("main.txt", "Q 1\n");
    ASSERT_TRUE(game.Init());
    // The switch belongs to the parser, which exists after Init, and it must be off before the
    // frame that reads the line. It covers both kinds of macro: Q is set in each map above and
    // neither replaces it.
    game.Main().using_macros.setCurVal(false);
    game.Frame();
    EXPECT_EQ(game.lines, (Texts{L"Q 1"}));
}

TEST(LineRunnerTest, CommandMacrosReplaceOnlyTheFirstToken)
{
    // The key is compared with the first token as plain text, case included. "UC_CPos 23"
    // therefore turns into "datavar cur_posType = 23", while "uc_cpos 23 x y" stays as it is. The
    // first word of a commandMacro line is the command, so the name being defined is its second
    // token and is left alone.
    struct Case {
        const char* what;
        std::wstring line;
        Texts lines;
    } cases[] = {
        {"first token", L"UC_CPos 23", {L"datavar cur_posType = 23"}},
        {"not the first token", L"asdf UC_CPos 23", {L"asdf UC_CPos 23"}},
        {"case counts", L"uc_cpos 23 x y", {L"uc_cpos 23 x y"}},
        {"macro definitions stay", L"commandMacro UC_CPos x", {L"commandMacro UC_CPos x"}},
    };
    for (const Case& c : cases) {
        for (Form form : {Form::cmdLine, Form::script}) {
            LineRunnerGame game;
            game.Watch(game.Commands().datavar);
            game.Watch(game.Commands().commandMacro);
            game.WatchNew(L"asdf");
            game.WatchNew(L"uc_cpos");
            CoreHelper::SysVars().commandMacros.getCurValMod().set(L"UC_CPos", {L"datavar cur_posType =", L""});
            game.Run(form, c.line);
            EXPECT_EQ(game.lines, c.lines) << c.what << " / " << FormName(form);
        }
    }

    // With no tokens there is no first one to replace; the empty list comes back unchanged.
    EXPECT_EQ(ParseHandler::ApplyCommandMacros({}), Texts{});
}

TEST(LineRunnerTest, CommandRecordsCarryTokensSourceAndPreviousResult)
{
    LineRunnerGame game;
    std::vector<ParseInfo> seen;
    // The answer success_no_action differs from the success_if_true passed in below, so the two
    // records show which previous result each command was given.
    game.AddCommand(L"probe", [&seen](const ParseInfo& info) {
        seen.push_back(info);
        return CommandResult::success_no_action;
    });
    game.WriteScript("main.txt", "\n");
    ASSERT_TRUE(game.Init());
    Parser& main = game.Main();

    // Extra blanks between tokens are dropped, while those inside quotes are kept, as the expected
    // tokens and line of the first record show.
    auto line = ScriptLine(L"probe   a \"b  c\" | probe (1 + 2) {{1 + 1}}");
    line.is_skippable_line = true;
    EXPECT_EQ(ParseHandler::ParseLine(main.unique_id, line, CommandResult::success_if_true),
              CommandResult::success_no_action);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].tokens, (Texts{L"probe", L"a", L"\"b  c\""}));
    EXPECT_EQ(seen[0].line, L"probe a \"b  c\"");
    EXPECT_EQ(seen[0].parse_type, ParseType::normal);
    EXPECT_EQ(seen[0].source_parser_unique_id, main.unique_id);
    EXPECT_TRUE(seen[0].is_skippable_line);
    EXPECT_EQ(seen[0].previous_result, CommandResult::success_if_true);
    // The second sees the first's answer; its parentheses stay as written in line_non_parsed.
    EXPECT_EQ(seen[1].previous_result, CommandResult::success_no_action);
    // The command word, the parenthesised expression and the brace expression: blanks inside an
    // expression do not split it into more tokens.
    EXPECT_EQ(seen[1].tokens.size(), 3u);
    EXPECT_NE(seen[1].line_non_parsed.find(L"(1 + 2)"), std::wstring::npos) << seen[1].line_non_parsed;
    // Brace expressions are replaced earlier than parentheses: line_non_parsed has already lost
    // "{{" while "(1 + 2)" is still there. In `line` both steps are done.
    EXPECT_EQ(seen[1].line_non_parsed.find(L"{{"), std::wstring::npos) << seen[1].line_non_parsed;
    EXPECT_EQ(seen[1].line.find(L"(1 + 2)"), std::wstring::npos) << seen[1].line;
}

TEST(LineRunnerTest, BlockCommentsLastUntilALineEndsWithTheCloser)
{
    struct Script {
        const char* what;
        std::wstring text;
        Texts logged;
    } scripts[] = {
        {"two blocks, one empty", L"log a\n/* open */\nlog hidden\n   still hidden */  \nlog b\n/*\n*/\nlog c\n",
         {L"a", L"b", L"c"}},
        {"a closer at the end of a line of text", L"/* a block\nlog a\nlog b\nme. */\nlog after\n", {L"after"}},
        // A block opened on a line that also ends in the closer lasts to a later closing line.
        {"opened on a line ending in the closer", L"/* one line */\nlog a\n  log b */  \r\nlog after\n",
         {L"after"}},
    };
    for (const Script& c : scripts) {
        SCOPED_TRACE(c.what);
        LineRunnerGame game;
        Testing::LogCapture log;
        game.RunScript(c.text);
        EXPECT_EQ(game.logged, c.logged);
        EXPECT_EQ(log.Count("unknown command"), 0) << log.Text();
    }

    // Inside a block nothing runs, not even the parser lookup: a line only says whether it closes it.
    struct Line {
        std::wstring text;
        bool closes;
    } lines[] = {
        {L"log x", false}, {L"log x */\r", true}, {L"  end */ \r", true}, {L"*/", true},
        {L"*/ x", false},  {L" / ", false},       {L"/", false},
    };
    LineRunnerGame game;
    game.WriteScript("main.txt", "\n");
    ASSERT_TRUE(game.Init());
    for (const Line& c : lines) {
        SCOPED_TRACE(NHelper::ws2s(c.text));
        EXPECT_EQ(ParseHandler::EndsCommentBlock(c.text), c.closes);
        auto line = ScriptLine(c.text);
        // The previous result passed in is what tells ParseLine that it is inside a block. It
        // answers success_no_action while the block goes on and success on the closing line, and
        // that answer is the previous result for the next line. No parser has the id 12345, which
        // outside a block would be an error.
        EXPECT_EQ(ParseHandler::ParseLine(12345, line, CommandResult::success_no_action),
                  c.closes ? CommandResult::success : CommandResult::success_no_action);
    }
    EXPECT_TRUE(game.logged.empty());
}

TEST(LineRunnerTest, SyncPrefix)
{
    {
        // A line from outside a script may not make a parser wait.
        LineRunnerGame game;
        game.Watch(game.Commands().textReadNormalForce);
        Testing::LogCapture log;
        // The refused command ends the whole line: "log a" has already run, "log b" does not.
        EXPECT_EQ(game.Run(Form::cmdLine, L"log a | .textReadNormalForce true | log b"),
                  CommandResult::failure_error_handled);
        EXPECT_EQ(log.Count("sync command cannot be from non-script source"), 1);
        EXPECT_EQ(game.logged, (Texts{L"a"}));
        EXPECT_TRUE(game.lines.empty());
    }
    {
        // In a script the parser waits while the command runs, and goes on after it.
        LineRunnerGame game;
        std::vector<ParserState> states;
        // The state is read inside the handler because it lasts just as long as the command; after
        // ParseLine returns the parser is back at PARSE_CONT.
        game.SwapHandler(game.Commands().textReadNormalForce, [&](const ParseInfo&) {
            states.push_back(game.Main().getParserState());
            return CommandResult::success;
        });
        game.WriteScript("main.txt", "\n");
        ASSERT_TRUE(game.Init());
        auto line = ScriptLine(L".textReadNormalForce true");
        EXPECT_EQ(ParseHandler::ParseLine(game.Main().unique_id, line, CommandResult::success),
                  CommandResult::success);
        EXPECT_EQ(states, std::vector<ParserState>{ParserState::TRY_WAIT_CMDFIN});
        EXPECT_EQ(game.Main().getParserState(), ParserState::PARSE_CONT);
    }
    {
        // A lone '.' is reported and skipped; the line goes on and the parser reads on.
        LineRunnerGame game;
        game.WriteScript("main.txt", "\n");
        ASSERT_TRUE(game.Init());
        Testing::LogCapture log;
        auto line = ScriptLine(L". | log a");
        EXPECT_EQ(ParseHandler::ParseLine(game.Main().unique_id, line, CommandResult::success),
                  CommandResult::success);
        auto alone = ScriptLine(L".");
        EXPECT_EQ(ParseHandler::ParseLine(game.Main().unique_id, alone, CommandResult::success),
                  CommandResult::success);
        // One report from each of the two lines.
        EXPECT_EQ(log.Count("command line starts with sync identifier '.' but no command given"), 2);
        EXPECT_EQ(game.logged, (Texts{L"a"}));
        EXPECT_EQ(game.Main().getParserState(), ParserState::PARSE_CONT);
    }
}

TEST(LineRunnerTest, ResumeRunsAgainFromTheCommandThatAskedForIt)
{
    LineRunnerGame game;
    game.WriteScript("main.txt", "log a | rerun | log c\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    EXPECT_EQ(game.logged, (Texts{L"a"}));
    // The line counter does not move while the line is unfinished; moving it would lose "log c".
    EXPECT_EQ(game.Main().readlineno, 0);
    // Commands count from 0, so 1 is the rerun itself. It runs again in the next frame, succeeds
    // this time, and the line goes on to index 2 without logging "a" twice.
    EXPECT_EQ(game.Main().continue_parsing_command_index, 1);
    game.Frame();
    EXPECT_EQ(game.logged, (Texts{L"a", L"c"}));
    EXPECT_EQ(game.Main().readlineno, 1);
    EXPECT_FALSE(game.Main().continue_parsing_command_index.has_value());
}

TEST(LineRunnerTest, ResumeOfALineFromOutsideAScriptLivesInItsRecord)
{
    LineRunnerGame game;
    game.WriteScript("main.txt", "\n");
    ASSERT_TRUE(game.Init());

    // Held in a variable because ParseCmdLine writes the resume index into it. The same record has
    // to be passed again to finish the line, and the parser's own index stays free for its script
    // line.
    auto line = ParseHandler::ParseInfo::CreateFromLine(L"log a | rerun | log c");
    EXPECT_EQ(ParseHandler::ParseCmdLine(line), CommandResult::rerun_next_frame);
    EXPECT_EQ(line.continue_parsing_command_index, 1);
    EXPECT_FALSE(game.Main().continue_parsing_command_index.has_value());
    EXPECT_EQ(ParseHandler::ParseCmdLine(game.Main().unique_id, line), CommandResult::success);
    EXPECT_FALSE(line.continue_parsing_command_index.has_value());
    EXPECT_EQ(game.logged, (Texts{L"a", L"c"}));

    // A fetch leaves the line pending at the fetching command.
    auto fetch = ParseHandler::ParseInfo::CreateFromLine(L"log x | fetch | log y");
    EXPECT_EQ(ParseHandler::ParseCmdLine(fetch), CommandResult::async_resource_loading);
    EXPECT_EQ(fetch.continue_parsing_command_index, 1);

    // An index past the commands runs nothing and clears it.
    auto past = ParseHandler::ParseInfo::CreateFromLine(L"log z");
    // The line has one command, at index 0, so 1 is just past the end.
    past.continue_parsing_command_index = 1;
    EXPECT_EQ(ParseHandler::ParseCmdLine(past), CommandResult::success);
    EXPECT_FALSE(past.continue_parsing_command_index.has_value());

    // A negative one is a failed check and runs nothing.
    Testing::CheckCapture checks;
    auto negative = ScriptLine(L"log z");
    // Set on the parser and not on the record, since a script line takes its resume index from
    // there.
    game.Main().continue_parsing_command_index = -1;
    EXPECT_EQ(ParseHandler::ParseLine(game.Main().unique_id, negative, CommandResult::success),
              CommandResult::error_invalid_command_index);
    EXPECT_EQ(checks.Checks(), 1);
    std::string reports;
    for (const auto& box : game.app.Boxes())
        reports += box.text;
    EXPECT_NE(reports.find("FAILED CHECK: start_parsing_command_index >= 0"), std::string::npos) << reports;
    EXPECT_NE(reports.find("FUNCTION:ParseLine_Actual"), std::string::npos) << reports;
    // The bad index is cleared as well, so it cannot spoil the next line.
    EXPECT_FALSE(game.Main().continue_parsing_command_index.has_value());
    // "x" comes from the line with the fetch; its "y" is still pending, and neither line with "z"
    // ran.
    EXPECT_EQ(game.logged, (Texts{L"a", L"c", L"x"}));
}

TEST(LineRunnerTest, AScriptLineStopsAtAWaitWhileOtherLinesRunThrough)
{
    {
        LineRunnerGame game;
        game.RunScript(L"log a | wait 300 | log b\nlog c\n");
        EXPECT_EQ(game.logged, (Texts{L"a"}));
        // A wait resumes at the command after it, here index 2, unlike a rerun or a fetch, which
        // resumes at itself.
        EXPECT_EQ(game.Main().continue_parsing_command_index, 2);
        // Five frames of 100 add up to 500, more than the 300 of the wait, with room left for "log
        // c".
        game.Frames(5, 100.0);
        EXPECT_EQ(game.logged, (Texts{L"a", L"b", L"c"}));
    }
    {
        LineRunnerGame game;
        game.WriteScript("main.txt", "\n");
        ASSERT_TRUE(game.Init());
        auto line = ParseHandler::ParseInfo::CreateFromLine(L"log a | wait 300 | log b");
        EXPECT_EQ(ParseHandler::ParseCmdLine(line), CommandResult::success);
        EXPECT_EQ(game.logged, (Texts{L"a", L"b"}));
        EXPECT_FALSE(line.continue_parsing_command_index.has_value());
        // The wait still takes hold of the parser, though the rest of this line did not stop for
        // it.
        EXPECT_EQ(game.Main().getParserState(), ParserState::WAIT_TIME);
    }
}

TEST(LineRunnerTest, QueuedLinesRunForTheirSourceParserAsLinesFromOutsideAScript)
{
    LineRunnerGame game;
    game.WriteScript("main.txt", "\n");
    ASSERT_TRUE(game.Init());
    std::vector<ParseInfo> seen;
    game.AddCommand(L"probe", [&seen](const ParseInfo& info) {
        seen.push_back(info);
        return CommandResult::success;
    });
    Testing::LogCapture log;
    // Even a record made as a script line runs as a line from outside: it may not wait.
    ParseHandler::RunAsTemporary(ScriptLine(L"probe | log a | wait 300 | log b"), game.Main().unique_id);
    ParseHandler::PushParseCmdLine(ParseHandler::ParseInfo::CreateFromLine(L".log c"));
    // Pushed between frames they are queued and run at the end of the next frame.
    EXPECT_TRUE(seen.empty());
    // Nothing is returned to whoever queued a line, so its effects can be checked only after this
    // frame.
    game.Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].parse_type, ParseType::non_script);
    EXPECT_EQ(seen[0].source_parser_unique_id, game.Main().unique_id);
    EXPECT_EQ(game.logged, (Texts{L"a", L"b"}));
    // From ".log c": its sync prefix is refused, which is why "c" is missing from `logged`.
    EXPECT_EQ(log.Count("sync command cannot be from non-script source"), 1);
}

TEST(LineRunnerTest, ExpressionStatementWithATrailingBlankMakesNoLineEntries)
{
    LineRunnerGame game;
    game.WriteScript("main.txt", "\n");
    ASSERT_TRUE(game.Init());
    Parser& main = game.Main();
    // In an editor host each script line has entries of its own; this line has none yet.
    CoreHelper::CoreVars().gameplaymode = false;
    main.readlineno = 7;
    auto& userVars = CoreHelper::SysVars().user_vars;
    // Counted before the run, as the maps may already hold entries; the checks below look at the
    // growth alone.
    const size_t userEntries = userVars.getMap().size();
    const size_t scriptEntries = main._script_vars.getMap().size();

    auto blank = ScriptLine(L"(1 + 2) ");
    EXPECT_EQ(ParseHandler::ParseLine(main.unique_id, blank, CommandResult::success), CommandResult::success);
    EXPECT_EQ(userVars.getMap().size(), userEntries);
    EXPECT_EQ(main._script_vars.getMap().size(), scriptEntries);

    auto plain = ScriptLine(L"(1 + 2)");
    EXPECT_EQ(ParseHandler::ParseLine(main.unique_id, plain, CommandResult::success), CommandResult::success);
    // The same expression without the trailing blank adds one entry to each of the two maps, so
    // the unchanged sizes above come from the blank.
    EXPECT_EQ(userVars.getMap().size(), userEntries + 1);
    EXPECT_EQ(main._script_vars.getMap().size(), scriptEntries + 1);
}

TEST(LineRunnerTest, ScenarioLinesGoToTheTextCommands)
{
    LineRunnerGame game;
    Texts shown;
    // Both commands share one handler body. `command` is captured by value because it changes with
    // each pass of the loop, and its address later tells which of the two was called.
    for (const auto* command : {&game.Commands().line, &game.Commands().lineCont})
        game.SwapHandler(*command, [&shown, command, &game](const ParseInfo& info) {
            shown.push_back((command == &game.Commands().line ? L"line: " : L"cont: ") + info.line);
            // Text commands get the raw line without tokenising, so quotes and "//" survive, and
            // no source parser is filled in.
            EXPECT_TRUE(info.tokens.empty());
            EXPECT_EQ(info.source_parser_unique_id, -1);
            return CommandResult::success;
        });
    // Plain text goes to lineCont with its leading blanks removed and -" put in front; a line that
    // begins with a quote goes to `line`, and one that already has -" is passed on as it is. The
    // '~' line runs as a command and ends text mode, so "log b" after it is a command too.
    game.WriteScript("main.txt", "  hello // not a comment\n\"quoted\"\n-\"more\n  ~log a\nlog b\n");
    ASSERT_TRUE(game.Init());
    game.Main().parsing_scenario.setCurVal(true);
    game.Frame();
    EXPECT_EQ(shown, (Texts{L"cont: -\"hello // not a comment", L"line: \"quoted\"", L"cont: -\"more"}));
    EXPECT_EQ(game.logged, (Texts{L"a", L"b"}));

    // A command line run at once is never text.
    game.Main().parsing_scenario.setCurVal(true);
    ParseHandler::ParseCmdLine(ParseHandler::ParseInfo::CreateFromLine(L"log c"));
    EXPECT_EQ(game.logged, (Texts{L"a", L"b", L"c"}));
    EXPECT_EQ(shown.size(), 3u);
}

TEST(LineRunnerTest, LuaLinesAreAPrefixMatch)
{
    LineRunnerGame game;
    // Nothing after the prefix is looked at, so "luafoo" counts as lua. Leading blanks are not
    // skipped, so " lua x" does not.
    struct Case {
        std::wstring text;
        bool lua;
    } cases[] = {
        {L"lua print(1)", true}, {L"~lua x", true},  {L"luafoo", true},
        {L"lu a", false},        {L" lua x", false}, {L"log lua", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHandler::IsLuaLine(c.text), c.lua) << NHelper::ws2s(c.text);
}

TEST(LineRunnerTest, WithoutAParserNothingRuns)
{
    // Init is left out on purpose of the case: no main parser exists for a line to run for.
    LineRunnerGame game;
    {
        Testing::CheckCapture checks;
        EXPECT_EQ(ParseHandler::ParseCmdLine(ParseHandler::ParseInfo::CreateFromLine(L"log a")),
                  CommandResult::failure_error_handled);
        EXPECT_GE(checks.Checks(), 1);
    }
    // Creates the manager but pushes no parser, so the block below meets an empty stack instead of
    // the state before.
    CParserMgr::Create();
    {
        Testing::CheckCapture checks;
        EXPECT_EQ(ParseHandler::ParseCmdLine(ParseHandler::ParseInfo::CreateFromLine(L"log a")),
                  CommandResult::failure_error_handled);
        auto line = ScriptLine(L"log b");
        // The previous result is success, so the line is not taken as part of a comment block and
        // the parser lookup does happen; no parser has the id 3.
        EXPECT_EQ(ParseHandler::ParseLine(3, line, CommandResult::success), CommandResult::failure_error_handled);
        EXPECT_GE(checks.Checks(), 2);
    }
    EXPECT_TRUE(game.logged.empty());
}

}  // namespace
}  // namespace zav
