/*
 * Checks how one script line is cut into commands and words, and how the records that carry a line
 * get their text, type and source. The cutting tests are mainly tables of input and expected
 * output and need no game objects, except that one of them sets up a command registry. The record
 * tests that depend on the current parser use a fixture with a parser manager, and take its
 * parsers or the manager away to see the fallbacks. The current line and its source are static
 * state, so the test that sets them clears them at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"

namespace zav {
namespace {

using Tokens = std::vector<std::wstring>;

TEST(ParseHandlerTokensTest, Table)
{
    struct Case {
        const char* what;
        std::wstring text;
        // The two flags are, in this order, keep the comment and split at quotes. Empty braces
        // leave both off.
        ParseHandler::TokenizeOptions options;
        // Quote marks stay part of the token. In the escaped case the text is "b\" c" and the
        // quote after the backslash does not close it, so the token runs on to the next one. A
        // quote left open takes the rest of the line, blanks included.
        Tokens tokens;
    } cases[] = {
        {"blanks of every kind",
         L"ボタン0          jump_var 172 349 90 カメラ無視\u3000ジャンプ tut_var.txt",
         {},
         {L"ボタン0", L"jump_var", L"172", L"349", L"90", L"カメラ無視", L"ジャンプ", L"tut_var.txt"}},
        {"tabs, no empty tokens", L"\t a \t\tb  ", {}, {L"a", L"b"}},
        {"line breaks do not separate", L"a\nb c", {}, {L"a\nb", L"c"}},
        {"quote inside a word", L"button(\"asdf\")", {}, {L"button(\"asdf\")"}},
        {"quote inside a word, split", L"button(\"asdf\")", {false, true}, {L"button(", L"\"asdf\"", L")"}},
        {"quoted phrase keeps blanks", L"say \"hello  world\" now", {}, {L"say", L"\"hello  world\"", L"now"}},
        {"escaped quote does not close", L"a \"b\\\" c\" d", {}, {L"a", L"\"b\\\" c\"", L"d"}},
        {"unterminated quote", L"a \"b c  d", {}, {L"a", L"\"b c  d"}},
        {"unterminated quote, split", L"a x\"b c", {false, true}, {L"a", L"x", L"\"b c"}},
        {"comment dropped", L"cmd a // note b", {}, {L"cmd", L"a"}},
        {"comment kept", L"cmd a // note b", {true, false}, {L"cmd", L"a", L"// note b"}},
        {"comment token glued", L"cmd //note", {}, {L"cmd"}},
        {"slashes inside a token", L"url a//b /", {}, {L"url", L"a//b", L"/"}},
        {"empty", L"", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHandler::Line2ZavTokens(c.text, c.options), c.tokens) << c.what;
}

TEST(ParseHandlerSplitTest, CommandsFromLine)
{
    // A '|' separates when it has a blank on both sides or ends the line. One blank on each side
    // goes with it, so "asdf  | asdf2" leaves "asdf " with one of its two blanks. Quotes and
    // parentheses protect a '|', but nesting is not counted: the first ')' ends the protection, so
    // "f ((a) | b)" is cut after "(a)".
    struct Case {
        const char* what;
        std::wstring line;
        // Blanks and a tilde at the start of a command are dropped, blanks at the end of the last
        // one are kept. For " | | " this leaves "| | ": the first '|' now has no blank before it
        // and is text, the second separates, and nothing follows it.
        Tokens commands;
    } cases[] = {
        {"one blank goes with each separator", L"asdf  | asdf2 asdfasdfasdf   | asdf3 fufuhhashasa   ",
         {L"asdf ", L"asdf2 asdfasdfasdf  ", L"asdf3 fufuhhashasa   "}},
        {"trailing separator", L"asdf |", {L"asdf"}},
        {"trailing separator without blank", L"asdf|", {L"asdf"}},
        {"separator without blank before", L"a| b", {L"a| b"}},
        {"separator without blank after", L"a |b", {L"a |b"}},
        {"tilde", L"  ~fufu ", {L"fufu "}},
        {"tilde and blanks", L"  ~  fufu ", {L"fufu "}},
        {"no tilde", L"  fufu ", {L"fufu "}},
        {"tilde on each command", L"a | ~b", {L"a", L"b"}},
        {"if is never split", L"if  {} () fufu | position asdf | haha asdf  ",
         {L"if  {} () fufu | position asdf | haha asdf  "}},
        {"elseif is never split", L"  elseif {} | x |", {L"elseif {} | x |"}},
        {"else is never split", L"~else | x", {L"else | x"}},
        {"a word starting with if is split", L"iffy | x", {L"iffy", L"x"}},
        {"inside quotes", L"say \"a | b\" | c", {L"say \"a | b\"", L"c"}},
        {"inside parentheses", L"set (a | b) | c", {L"set (a | b)", L"c"}},
        {"first ')' clears nesting", L"f ((a) | b) | c", {L"f ((a)", L"b)", L"c"}},
        {"blank line", L" \t ", {}},
        {"a leading '|' is no separator", L" | | ", {L"|"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHandler::commands_from_line(c.line), c.commands) << c.what;
}

TEST(ParseHandlerSplitTest, BranchLinesThroughTheRegistry)
{
    // The registry may already exist when this test runs. Remembering that lets the test destroy
    // only a registry it made itself.
    const bool hadMgr = CCommandMgr::Exists();
    if (!hadMgr) {
        CCommandMgr::Create();
        // Asked before Init the list is built with a failed check.
        Testing::CheckCapture checks;
        // Building the list here, inside the capture, keeps the expected failed check away from
        // the calls below.
        CCommandMgr::GetInstance().Commands();
    }
    // Branch lines come back whole, with trailing blanks and a trailing '|' intact, while an
    // ordinary command such as log is cut.
    EXPECT_EQ(ParseHandler::commands_from_line(L"if a | b  "), (Tokens{L"if a | b  "}));
    EXPECT_EQ(ParseHandler::commands_from_line(L"else | b |"), (Tokens{L"else | b |"}));
    EXPECT_EQ(ParseHandler::commands_from_line(L"log | b"), (Tokens{L"log", L"b"}));
    if (!hadMgr)
        CCommandMgr::Destroy();
}

TEST(ParseHandlerSplitTest, JoinAndFirstWord)
{
    const Tokens tokens{L"jump", L"a.txt", L"label"};
    EXPECT_EQ(ParseHandler::JoinTokensFrom(tokens, 1), L"a.txt label");
    EXPECT_EQ(ParseHandler::JoinTokensFrom(tokens, 0), L"jump a.txt label");
    // A start index equal to the token count, or far past it, gives an empty text, so a command
    // without arguments needs no range test first.
    EXPECT_EQ(ParseHandler::JoinTokensFrom(tokens, 3), L"");
    EXPECT_EQ(ParseHandler::JoinTokensFrom(tokens, 7), L"");

    // Leading blanks are not skipped: the word ends at the first blank, even at position 0. A
    // caller has to trim the line beforehand.
    EXPECT_EQ(ParseHandler::FirstWord(L" word"), L"");
    EXPECT_EQ(ParseHandler::FirstWord(L"word\u3000rest"), L"word");
    EXPECT_EQ(ParseHandler::FirstWord(L"word"), L"word");
}

TEST(ParseHandlerRecordTest, LineRecords)
{
    auto script = ParseHandler::ParseInfo::CreateFromLine(L"log a", ParseType::normal);
    EXPECT_EQ(script.line, L"log a");
    EXPECT_EQ(script.parse_type, ParseType::normal);
    EXPECT_TRUE(script.source.empty());
    EXPECT_FALSE(script.is_skippable_line);
    EXPECT_FALSE(script.suspend_parsers_until_started);
    EXPECT_FALSE(script.continue_parsing_command_index.has_value());

    // Without a given type a line counts as non_script, so the reader of a script has to pass
    // normal itself.
    EXPECT_EQ(ParseHandler::ParseInfo::CreateFromLine(L"x").parse_type, ParseType::non_script);

    // The owner's name is turned into a source text, here obj: 'timer1', which the line reports
    // print later. Naming an owner leaves the type at non_script.
    auto owned = ParseHandler::ParseInfo::CreateFromLine(std::wstring(L"timer1"), L"log b");
    EXPECT_EQ(owned.source, L"obj: 'timer1'");
    EXPECT_EQ(owned.line, L"log b");
    EXPECT_EQ(owned.parse_type, ParseType::non_script);
}

TEST(ParseHandlerRecordTest, CommandRecordTakesTheCurrentParser)
{
    Testing::LineTrackFixture fixture;
    // An id of 7 differs from the usual first id 0 and from the fallback -1, so the record can
    // only have taken it from this parser.
    CParserMgr::GetInstance().GetParsers().front()->unique_id = 7;
    ParseInfo info = ParseInfo::CreateFromLine(L"  jump a.txt  // why ");
    // Leading blanks are trimmed, but the comment and the blank after it stay in the line. Only
    // the tokens leave the comment out.
    EXPECT_EQ(info.line, L"jump a.txt  // why ");
    EXPECT_EQ(info.line_non_parsed, info.line);
    EXPECT_EQ(info.tokens, (Tokens{L"jump", L"a.txt"}));
    EXPECT_EQ(info.tokens, ParseHandler::Line2ZavTokens(info.line));
    EXPECT_EQ(info.parse_type, ParseType::normal);
    EXPECT_EQ(info.source_parser_unique_id, 7);
    EXPECT_FALSE(info.is_skippable_line);
    EXPECT_EQ(info.previous_result, CommandResult::success);

    fixture.RemoveParserMgr();
    // With no manager there is no current parser, and the record falls back to source -1 instead
    // of failing.
    EXPECT_EQ(ParseInfo::CreateFromLine(L"x").source_parser_unique_id, -1);
}

TEST(ParseHandlerRecordTest, CurrentLineReports)
{
    Testing::LineTrackFixture fixture;
    ParseHandler::cur_parse_line = L"log a";
    ParseHandler::cur_parse_source.clear();
    EXPECT_EQ(ParseHandler::GetCurParseLine(), L"log a");
    // The fixture's parser gives index 0; once the parsers are removed, the same report shows -1.
    // The source is left out while it is empty, and is added as a last line otherwise.
    EXPECT_EQ(ParseHandler::GetCurParseLineReport(), L"cur parse line: log a\nscript index: 0");
    EXPECT_EQ(ParseHandler::GetCurParseLineBrief(), L"line: log a");

    ParseHandler::cur_parse_source = L"obj: 'timer1'";
    EXPECT_EQ(ParseHandler::GetCurParseLineBrief(), L"line: log a, source: obj: 'timer1'");
    fixture.RemoveParsers();
    EXPECT_EQ(ParseHandler::GetCurParseLineReport(),
              L"cur parse line: log a\nscript index: -1\nsource: obj: 'timer1'");
    ParseHandler::cur_parse_line.clear();
    ParseHandler::cur_parse_source.clear();
}

}  // namespace
}  // namespace zav
