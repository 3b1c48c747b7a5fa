// Moving a parser's read position: to a line, to a bookmark (filling its variables) and into
// another script file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/ParserGame.h"

namespace zav {
namespace {

using Logged = std::vector<std::wstring>;

// Counting this mark shows that a failure was logged exactly once, whatever the wording of its
// message.
const char* const kErrorMark = "\n(";

// Tests of the position alone build a parser from a string with Script. Those that need files or
// whole frames go through game, which runs the main parser and collects what the log commands
// wrote.
class JumpTest : public ::testing::Test {
protected:
    Testing::ParserGame game;

    static std::shared_ptr<Parser> Script(const std::wstring& text)
    {
        return Parser::CreateWithContent(L"id", text, ScriptType::MAIN_STACK_SCRIPT);
    }
};

TEST_F(JumpTest, BookmarkScanSkipsCommentBlocksAndText)
{
    struct Case {
        const char* what;
        std::wstring text;
        std::wstring name;
        int32_t foundAt;  // 0: not found
    };
    const Case cases[] = {
        {"inside a block comment", L"/*\nbookmark x\n*/\n", L"x", 0},
        {"after the block comment", L"/*\nbookmark x\nstill comment */\nbookmark x\n", L"x", 4},
        {"plain bookmark after a text line", L"\"Hello.\"\nbookmark x\n", L"x", 0},
        {"'~' ends the text", L"\"Hello.\"\nbookmark x\n~bookmark x\n", L"x", 3},
        {"continued text line", L"-\"more\"\nbookmark x\n~log a\nbookmark x\n", L"x", 4},
        {"upper of two wins", L"log a\nbookmark x\nbookmark x\n", L"x", 2},
        {"names compare exactly", L"bookmark X\nbookmark xy\n", L"x", 0},
        {"name alone is no bookmark", L"x\nbookmark\n", L"x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parser = Script(c.text);
        parser->readlineno = 3;
        // Set beforehand so that the clearing can be seen. Both outcomes clear it, since the
        // script may read on after a failed jump too.
        parser->_eof_flag = true;
        Testing::LogCapture log;
        EXPECT_EQ(parser->warp_to_bookmark(c.name), c.foundAt != 0);
        EXPECT_EQ(parser->readlineno, c.foundAt != 0 ? c.foundAt : 3);
        EXPECT_FALSE(parser->_eof_flag);
        if (c.foundAt != 0) {
            // Lines are numbered from 1 but the vector from 0, hence the - 1.
            EXPECT_EQ(parser->getCurline(), NHelper::trim(parser->GetLines()[c.foundAt - 1]));
            // A bookmark that was found lies outside text and comments, so the jump leaves the
            // text flag off and, below, the comment state at success.
            EXPECT_FALSE(parser->parsing_scenario.getCurVal());
            EXPECT_EQ(parser->_previous_command_result.getCurVal(), CommandResult::success);
            EXPECT_EQ(log.Count("to found bookmark: 'x' (line:" + std::to_string(c.foundAt) + ")"), 1);
        } else {
            EXPECT_TRUE(parser->getCurline().empty());
            EXPECT_EQ(
                log.Count("[warp_to_bookmark] bookmark: 'x' does not exist. The jump is not made; the script reads on."),
                1);
            EXPECT_EQ(log.Count(kErrorMark), 1);
        }
    }
}

TEST_F(JumpTest, EmptyBookmarkNameIsAFailedCheck)
{
    auto parser = Script(L"bookmark x\n");
    parser->readlineno = 1;
    Testing::CheckCapture check;
    // An empty name is a mistake of the calling code, unlike an unknown name, so it is reported as
    // a failed check. The read position stays where it was.
    EXPECT_FALSE(parser->warp_to_bookmark(L""));
    EXPECT_EQ(check.Checks(), 1);
    EXPECT_EQ(parser->readlineno, 1);
}

TEST_F(JumpTest, JumpToLineReplaysCommentAndTextState)
{
    struct Case {
        int32_t target;
        bool ok;
        // The last line taken as read, so 0 stands before the first line.
        int32_t readlineno;
        bool scenario;
        CommandResult comment;
    };
    // Five lines; 6 is the end of the script.
    const std::wstring text = L"log a\n/*\n*/\n\"Hello.\"\nlog b\n";
    const Case cases[] = {
        {-3, true, 0, false, CommandResult::success},
        {0, true, 0, false, CommandResult::success},
        {1, true, 1, false, CommandResult::success},
        {2, true, 2, false, CommandResult::success_no_action},
        {3, true, 3, false, CommandResult::success},
        {4, true, 4, true, CommandResult::success},
        {6, true, 6, true, CommandResult::success},
        {7, false, 2, true, CommandResult::success_no_action},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto parser = Script(text);
        // A state the jump must replace, and a position a failed jump must keep.
        parser->readlineno = 2;
        // The text flag starts as true, but targets 0 to 3 expect false: the state has to come
        // from the lines up to the target, not from where the parser stood before.
        parser->parsing_scenario.setCurVal(true);
        parser->_previous_command_result.setCurVal(CommandResult::success_no_action);
        Testing::LogCapture log;
        EXPECT_EQ(parser->jump_to_line(c.target), c.ok);
        EXPECT_EQ(parser->readlineno, c.readlineno);
        EXPECT_EQ(parser->parsing_scenario.getCurVal(), c.scenario);
        EXPECT_EQ(parser->_previous_command_result.getCurVal(), c.comment);
        EXPECT_EQ(log.Count("could not jump to line: '7'. is eof."), c.ok ? 0 : 1);
    }
}

TEST_F(JumpTest, ReadingGoesOnAfterTheBookmarkLine)
{
    game.WriteScript("main.txt", "wait\nlog skipped\nbookmark there\nlog after\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    Parser& main = game.Main();
    ASSERT_EQ(main.getParserState(), ParserState::PARSE_FIN);

    ASSERT_TRUE(main.warp_to_bookmark(L"there"));
    EXPECT_EQ(main.readlineno, 3);
    main.setParserState(ParserState::PARSE_CONT);
    game.Frame();
    EXPECT_EQ(game.logged, Logged{L"after"});
}

TEST_F(JumpTest, BookmarkVariablesTakeTheJumpsValues)
{
    struct Case {
        const char* what;
        std::wstring bookmarkLine;
        // Values are script source text, so a string carries its own quotes while a bare 3 becomes
        // a number.
        std::vector<std::wstring> values;
        // name -> expected text of its value; "undefined" for a name without a value.
        std::vector<std::pair<std::wstring, std::wstring>> vars;
    };
    const Case cases[] = {
        {"three values for three names",
         L"bookmark target5 _var1 _var2 _var3",
         {L"\"a\"", L"\"b\"", L"3"},
         {{L"_var1", L"a"}, {L"_var2", L"b"}, {L"_var3", L"3"}}},
        {"one value for two names", L"bookmark target5 _var1 _var2", {L"\"a\""}, {{L"_var1", L"a"}, {L"_var2", L""}}},
        {"no values create none", L"bookmark target5 _var1 _var2", {}, {}},
        {"extra values are ignored", L"~bookmark target5 _var1", {L"1", L"2"}, {{L"_var1", L"1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parser = Script(L"log a\n" + c.bookmarkLine + L"\n");
        // The jump must come first, because PushScriptVarValues takes the variable names from the
        // line the parser stands on.
        ASSERT_TRUE(parser->warp_to_bookmark(L"target5"));
        EXPECT_TRUE(parser->PushScriptVarValues(c.values));
        const Parser::Vars& vars = parser->_script_vars.getCurVal();
        // The loop below looks up only the expected names, so the equal size is what rules out
        // further variables.
        EXPECT_EQ(vars.size(), c.vars.size());
        for (const auto& [name, text] : c.vars) {
            const auto found = vars.find(name);
            ASSERT_NE(found, vars.end()) << testing::PrintToString(name);
            EXPECT_EQ(found->second.range, VNVarRange::TEMP_LOCAL);
            // An empty text in the table marks a name that got no value: the variable exists, but
            // its value is undefined.
            if (text.empty())
                EXPECT_EQ(found->second.value->type, Calc::TokenType::undefined);
            else
                EXPECT_EQ(found->second.GetString(), text);
        }
    }
    // Kinds of value, not only texts.
    auto parser = Script(L"bookmark target5 _s _n\n");
    ASSERT_TRUE(parser->warp_to_bookmark(L"target5"));
    ASSERT_TRUE(parser->PushScriptVarValues({L"\"a\"", L"3"}));
    EXPECT_EQ(parser->_script_vars.getCurVal().at(L"_s").value->type, Calc::TokenType::STRING);
    EXPECT_DOUBLE_EQ(parser->_script_vars.getCurVal().at(L"_n").GetNumber(), 3.0);
}

TEST_F(JumpTest, BookmarkVariablesNeverOverwrite)
{
    // _g exists before any jump and outside the parser, so the second case collides with a
    // variable that _script_vars does not hold.
    CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(L"_g", VNVar(1.0f, VNVarRange::GLOBAL));
    struct Case {
        const char* what;
        std::wstring bookmarkLine;
        const char* error;
        std::vector<std::wstring> created;  // created before the failing name, and kept
    };
    const Case cases[] = {
        {"second jump into the same script", L"bookmark t _var1",
         "script var: '_var1' already exists! cannot overwrite. likely due to jump with var + same name script var.",
         {L"_var1"}},
        {"a system-state variable", L"bookmark t _ok _g", "script var: '_g' already exists as type: GLOBAL. cannot "
                                                           "overwrite. ",
         {L"_ok"}},
        {"an invalid name", L"bookmark t _ok 1x", "'1x' is not a valid variable name", {L"_ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parser = Script(c.bookmarkLine + L"\n");
        ASSERT_TRUE(parser->warp_to_bookmark(L"t"));
        Testing::LogCapture log;
        // Each case passes two values. The first case has a single name, so its second value is
        // dropped and this push succeeds.
        const bool first = parser->PushScriptVarValues({L"1", L"2"});
        // The first case fails on its second push; the others on their first.
        const bool second = first && parser->warp_to_bookmark(L"t") && parser->PushScriptVarValues({L"1", L"2"});
        EXPECT_FALSE(first && second);
        EXPECT_EQ(log.Count(c.error), 1);
        std::vector<std::wstring> names;
        for (const auto& [name, var] : parser->_script_vars.getCurVal())
            names.push_back(name);
        // Names are handled from left to right and earlier ones are not taken back on failure: for
        // '_ok 1x', _ok stays although 1x is refused.
        EXPECT_EQ(names, c.created);
    }
}

TEST_F(JumpTest, ValuesWithoutABookmarkLineAreAFailedCheck)
{
    auto parser = Script(L"log a\n");
    // The parser now stands on 'log a', which is no bookmark and so offers no names to fill.
    ASSERT_TRUE(parser->jump_to_line(1));
    Testing::CheckCapture check;
    EXPECT_FALSE(parser->PushScriptVarValues({L"1"}));
    EXPECT_EQ(check.Checks(), 1);
    EXPECT_TRUE(parser->_script_vars.getCurVal().empty());
}

class WarpToScriptTest : public JumpTest {
protected:
    void SetUp() override
    {
        game.WriteScript("main.txt", "log a\nwait\nlog b\n");
        ASSERT_TRUE(game.Init());
        game.Frame();
        ASSERT_EQ(game.Main().readlineno, 2);
    }
};

TEST_F(WarpToScriptTest, WithoutBookmarkStartsBeforeTheFirstLine)
{
    game.WriteScript("other.txt", "log x\nlog y\n");
    Parser& main = game.Main();
    Testing::LogCapture log;
    ASSERT_TRUE(main.warp_to_script(NFilepath(L"Scripts/other.txt"), L""));
    EXPECT_EQ(log.Count("current_script:'/scripts/other.txt', bookmark:'N/A'"), 1);
    EXPECT_EQ(main.readlineno, 0);
    // The id is the path in lower case with a leading slash, although the jump was given
    // 'Scripts/other.txt'.
    EXPECT_EQ(main.getCustomId(), L"/scripts/other.txt");
    EXPECT_EQ(main.getCurScriptFilepath(), NFilepath(L"Scripts/other.txt"));

    main.setParserState(ParserState::PARSE_CONT);
    game.Frame();
    EXPECT_EQ(game.logged, (Logged{L"a", L"x", L"y"}));
}

TEST_F(WarpToScriptTest, AtABookmarkReadsOnAfterItWithItsOverlay)
{
    // The overlay copy serves the file; the parser must name the overlay it now reads from.
    game.WriteScript("other.txt", "log plain\n");
    game.game.Write("Mod/Scripts/other.txt", "\"Text.\"\nbookmark Target\n~bookmark Target\nlog modded\n");
    Parser& main = game.Main();
    ASSERT_TRUE(main.stream_source.empty());
    ASSERT_TRUE(main.warp_to_script(NFilepath(L"Scripts/other.txt"), L"Target"));
    EXPECT_EQ(main.readlineno, 3);
    // With a bookmark, the id is the path, a space and the name. The path is in lower case, but
    // the name keeps its capital T.
    EXPECT_EQ(main.getCustomId(), L"/scripts/other.txt Target");
    EXPECT_EQ(main.stream_source, L"Mod/");

    main.setParserState(ParserState::PARSE_CONT);
    game.Frame();
    EXPECT_EQ(game.logged, (Logged{L"a", L"modded"}));
}

TEST_F(WarpToScriptTest, RefusedDestinationLeavesTheOldScriptRunning)
{
    game.WriteScript("other.txt", "log x\nbookmark there\n");
    // C3 starts a two-byte character in UTF-8, but 28 is not a byte that can continue it. The four
    // bytes of 'log ' take offsets 0 to 3, so the error is reported at 4.
    game.game.Write("Data/Scripts/bad.txt", std::string("log \xC3\x28\n"));
    struct Case {
        const wchar_t* path;
        const wchar_t* bookmark;
        const char* error;
    };
    const Case cases[] = {
        {L"Scripts/missing.txt", L"", "dest-script:/scripts/missing.txt, dest-bookmark: (could not read text file)"},
        {L"Scripts/bad.txt", L"", "(not valid UTF-8 text, byte offset: 4)"},
        {L"Scripts/other.txt", L"nowhere", "[warp_to_bookmark] bookmark: 'nowhere' does not exist."},
    };
    Parser& main = game.Main();
    // A copy, so that it still holds the old lines if a jump replaces those of the parser.
    const std::vector<std::wstring> lines = main.GetLines();
    // The refusals hit the same parser one after another. The last one fails although its file can
    // be read, so neither the new lines nor the new path may stay in place when the bookmark is
    // missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        Testing::LogCapture log;
        EXPECT_FALSE(main.warp_to_script(NFilepath(c.path), c.bookmark));
        EXPECT_EQ(log.Count(c.error), 1);
        EXPECT_EQ(log.Count(kErrorMark), 1);
        EXPECT_EQ(main.readlineno, 2);
        EXPECT_EQ(main.GetLines(), lines);
        EXPECT_EQ(main.getCustomId(), L"/scripts/main.txt");
        EXPECT_EQ(main.getCurScriptFilepath(), NFilepath(L"Scripts/main.txt"));
    }
    main.setParserState(ParserState::PARSE_CONT);
    game.Frame();
    EXPECT_EQ(game.logged, (Logged{L"a", L"b"}));
}

}  // namespace
}  // namespace zav
