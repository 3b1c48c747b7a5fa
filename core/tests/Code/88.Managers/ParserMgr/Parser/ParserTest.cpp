// One parser on its own: its text, its id, the accessors, jumps by line and timed waits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

// Both hooks make the same CoreVars(true) call, so the tests are bracketed by it on both sides.
// GoogleTest runs TearDown even when a fatal assertion ends a body early.
class ParserTest : public ::testing::Test {
protected:
    void SetUp() override { CoreHelper::CoreVars(true); }
    void TearDown() override { CoreHelper::CoreVars(true); }
};

// A line feed ends a line instead of opening a new one, so "a\nb\n" gives two lines and not three,
// while "a\n\nb" keeps the empty line in the middle. Carriage returns and a leading byte order
// mark stay in the line; trimming is left to readers such as getNextLine.
TEST_F(ParserTest, ContentSplitsAtLineFeedsOnly)
{
    struct Case {
        std::wstring text;
        std::vector<std::wstring> lines;
    };
    // A \x escape takes in as many hex digits as follow it. The text after \xFEFF therefore has to
    // start with a letter outside a to f, as the l of "log" does.
    const Case cases[] = {
        {L"a\nb\n", {L"a", L"b"}},
        {L"", {}},
        {L"\n", {L""}},
        {L"a\r\n", {L"a\r"}},
        {L"a\n\nb", {L"a", L"", L"b"}},
        {L"\xFEFFlog a", {L"\xFEFFlog a"}},
    };
    for (const Case& c : cases) {
        auto parser = Parser::CreateWithContent(L"id", c.text, ScriptType::MAIN_STACK_SCRIPT);
        EXPECT_EQ(parser->GetLines(), c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(parser->getContent(), c.text);
        // A load counts a script's lines without making them.
        EXPECT_EQ(Parser::CountLines(c.text), c.lines.size()) << testing::PrintToString(c.text);
    }
}

TEST_F(ParserTest, NewContentKeepsPositionStateAndEndFlag)
{
    auto parser = Parser::CreateWithContent(L"id", L"a\nb\n", ScriptType::MAIN_STACK_SCRIPT);
    // Position, flag and state all get values that differ from a fresh parser's, so a reset hidden
    // in create_content_from_text would show below.
    parser->readlineno = 2;
    parser->_eof_flag = true;
    parser->_ParserState = ParserState::WAIT_TIME;
    parser->create_content_from_text(L"x\ny\nz\n");
    EXPECT_EQ(parser->GetLines().size(), 3u);
    EXPECT_EQ(parser->readlineno, 2);
    EXPECT_TRUE(parser->_eof_flag);
    EXPECT_EQ(parser->getParserState(), ParserState::WAIT_TIME);
}

TEST_F(ParserTest, MadeWithContentWaitsAtTheStart)
{
    auto parser = Parser::CreateWithContent(L"menu_loop", L"log a\n", ScriptType::PARALLEL_SCRIPT);
    EXPECT_EQ(parser->getParserState(), ParserState::PARSE_FIN);
    EXPECT_EQ(parser->_script_type, ScriptType::PARALLEL_SCRIPT);
    EXPECT_EQ(parser->readlineno, 0);
    // A parser that has not been pushed on a stack has neither an id nor an index, and -1 stands
    // for both.
    EXPECT_EQ(parser->unique_id, -1);
    EXPECT_EQ(parser->parserIdx, -1);
    // Content without a file still gets a path: a fixed text, not the id that was passed in.
    EXPECT_EQ(parser->getCurScriptFilepath(), NFilepath(L"Parser::CreateWithContent"));
}

TEST_F(ParserTest, CustomIdWithADotIsStoredAsPath)
{
    // A dot in the id is what makes it a path: it then gets a leading slash, forward slashes and
    // lower case. Without a dot the id stays as given, capitals and spaces included, so a lookup
    // has to use the stored form.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Scripts/Ch1.TXT", L"/scripts/ch1.txt"},
        {L"Scripts\\Sub\\A.txt", L"/scripts/sub/a.txt"},
        {L"menu_loop", L"menu_loop"},
        {L"Menu Loop", L"Menu Loop"},
    };
    for (const auto& [given, stored] : cases) {
        Parser parser(given);
        EXPECT_EQ(parser.getCustomId(), stored) << testing::PrintToString(given);
    }
}

TEST_F(ParserTest, EndAndFinishQueries)
{
    struct Case {
        int lineCount;
        int32_t readlineno;
        bool eofFlag;
        int32_t parserIdx;
        ParserState state;
        bool isEOF;
        bool finished;
    };
    // The end is reached once readlineno is greater than the line count, or the flag is set: 3 of
    // 3 is still inside the script, 4 of 3 is past it, and an empty script ends at 1, not at 0. A
    // parser is finished at its end, or in PARSE_SCRIPT_FIN with an index above 0; index 0 and the
    // unset -1 do not count.
    const Case cases[] = {
        {3, 3, false, 1, ParserState::PARSE_CONT, false, false},
        {3, 4, false, 1, ParserState::PARSE_CONT, true, true},
        {3, 1, true, 0, ParserState::PARSE_CONT, true, true},
        {0, 1, false, 0, ParserState::PARSE_CONT, true, true},
        {0, 0, false, 0, ParserState::PARSE_CONT, false, false},
        {3, 1, false, 2, ParserState::PARSE_SCRIPT_FIN, false, true},
        {3, 1, false, 0, ParserState::PARSE_SCRIPT_FIN, false, false},
        {3, 4, false, 0, ParserState::PARSE_SCRIPT_FIN, true, true},
        {3, 1, false, -1, ParserState::PARSE_SCRIPT_FIN, false, false},
    };
    for (const Case& c : cases) {
        std::wstring text;
        for (int i = 0; i < c.lineCount; ++i)
            text += L"log x\n";
        auto parser = Parser::CreateWithContent(L"id", text, ScriptType::MAIN_STACK_SCRIPT);
        parser->readlineno = c.readlineno;
        parser->_eof_flag = c.eofFlag;
        parser->parserIdx = c.parserIdx;
        // Written straight to the field, because setParserState has rules of its own and would
        // refuse or change PARSE_SCRIPT_FIN at index 0.
        parser->_ParserState = c.state;
        SCOPED_TRACE(testing::Message() << "lines " << c.lineCount << " readlineno " << c.readlineno << " eof "
                                        << c.eofFlag << " idx " << c.parserIdx);
        EXPECT_EQ(parser->isEOF(), c.isEOF);
        EXPECT_EQ(parser->IsFinished(), c.finished);
    }
}

TEST_F(ParserTest, NextLineIsTheOneAfterTheCurrent)
{
    auto parser = Parser::CreateWithContent(L"id", L"one\n  two \r\nthree\n", ScriptType::MAIN_STACK_SCRIPT);
    EXPECT_TRUE(parser->setNextReadLine(1));
    EXPECT_EQ(parser->readlineno, 0);
    EXPECT_EQ(parser->getNextLine(), L"one");
    parser->readlineno = 1;
    // Blanks and the carriage return around the text are trimmed here, although GetLines keeps
    // them.
    EXPECT_EQ(parser->getNextLine(), L"two");
    parser->readlineno = 3;
    EXPECT_EQ(parser->getNextLine(), L"");
}

TEST_F(ParserTest, JumpToLineStaysWithinTheScript)
{
    // Targets below 0 are raised to 0, and the largest one accepted is the line count plus one,
    // here 4, which stands for the end. A target of 9 is refused.
    struct Case {
        int32_t target;
        bool ok;
        int32_t readlineno;
    };
    // Three lines: 0 is before the first, 4 is the end; a refused jump leaves the position.
    const Case cases[] = {{-3, true, 0}, {0, true, 0}, {2, true, 2}, {4, true, 4}, {9, false, 3}};
    for (const Case& c : cases) {
        auto parser = Parser::CreateWithContent(L"id", L"a\nb\nc\n", ScriptType::MAIN_STACK_SCRIPT);
        parser->readlineno = 3;
        // Flag and current line are filled first to show that the jump clears both, even for the
        // refused target 9.
        parser->_eof_flag = true;
        parser->_curline = L"c";
        EXPECT_EQ(parser->jump_to_line(c.target), c.ok) << c.target;
        EXPECT_EQ(parser->readlineno, c.readlineno) << c.target;
        EXPECT_FALSE(parser->_eof_flag) << c.target;
        EXPECT_TRUE(parser->getCurline().empty()) << c.target;
    }
}

TEST_F(ParserTest, ResetWithContentReplacesTheScriptInPlace)
{
    auto parser = Parser::CreateWithContent(L"old", L"1\n2\n3\n4\n5\n6\n", ScriptType::MAIN_STACK_SCRIPT);
    // The position survives the reset, so with 5 kept the next line must be the sixth of the new
    // text. The new script is given six lines for that reason.
    parser->readlineno = 5;
    parser->_ParserState = ParserState::PARSE_CONT;
    parser->stream_source = L"Mod/";
    int notified = 0;
    // The id's change hook has to fire on a reset, or whoever follows ids would keep the old one.
    // The number of calls is left open, so the check below asks for at least one.
    parser->_custom_id._onChange = [&] { ++notified; };

    parser->reset_with_content(NFilepath(L"Scripts/New.txt"), L"a\nb\nc\nd\ne\nsixth\n");

    EXPECT_EQ(parser->readlineno, 5);
    EXPECT_EQ(parser->getParserState(), ParserState::PARSE_CONT);
    EXPECT_EQ(parser->getNextLine(), L"sixth");
    EXPECT_EQ(parser->getCustomId(), L"/scripts/new.txt");
    EXPECT_EQ(parser->getCurScriptFilepath(), NFilepath(L"/scripts/new.txt"));
    EXPECT_TRUE(parser->stream_source.empty());
    EXPECT_GE(notified, 1);
}

// An empty second argument adds no space of its own, but an empty entry in the list still gets its
// separator, which is why "jump x " ends in a blank.
TEST_F(ParserTest, JoinCommandLine)
{
    EXPECT_EQ(Parser::JoinCommandLine(L"script", L"", {}), L"script");
    EXPECT_EQ(Parser::JoinCommandLine(L"script", L"a.txt", {L"b1", L"3"}), L"script a.txt b1 3");
    EXPECT_EQ(Parser::JoinCommandLine(L"jump", L"", {L"x", L""}), L"jump x ");
}

TEST_F(ParserTest, TimedPause)
{
    Parser parser(L"id");
    parser._ParserState = ParserState::PARSE_CONT;

    // A negative time starts no wait: state and total stay as they were.
    parser.PauseParserForTime(-5);
    EXPECT_EQ(parser.getParserState(), ParserState::PARSE_CONT);
    EXPECT_EQ(parser._script_delay_ms_total, 0);

    parser.PauseParserForTime(300);
    EXPECT_EQ(parser.getParserState(), ParserState::WAIT_TIME);
    EXPECT_EQ(parser._script_delay_ms_total, 300);
    // Progress is set by hand to 120 of 300 ms, so that a restarted wait would be seen as a passed
    // time of 0 or a total of 500.
    parser._script_delay_ms_passed = 120;

    // A second wait is refused, and the running one keeps its length and its progress.
    Testing::LogCapture log;
    parser.PauseParserForTime(500);
    EXPECT_EQ(log.Count("trying to set parser state: WAIT_TIME from state: WAIT_TIME"), 1);
    EXPECT_EQ(parser.getParserState(), ParserState::WAIT_TIME);
    EXPECT_EQ(parser._script_delay_ms_total, 300);
    EXPECT_EQ(parser._script_delay_ms_passed, 120);
}

}  // namespace
}  // namespace zav
