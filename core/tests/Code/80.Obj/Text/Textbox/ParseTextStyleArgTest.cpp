// Text tokens of text commands, as a script writes them, turned into display text and line flags.
#include "Code/80.Obj/Text/Textbox/ParseTextStyleArg.h"

#include <gtest/gtest.h>

#include <string>

#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

class TextArgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Start("var ready = 1\n"));
        ASSERT_TRUE(host.StepUntil([this] { return host.ScriptVar(L"ready").has_value(); }));
    }

    // As the text command hands its token over, from a line of the main parser.
    TextArgInfo Arg(const std::wstring& token)
    {
        return ParseTextStyleArg(ParseInfo::CreateFromLine(L"text " + token), token);
    }

    Testing::ScriptHost host;
};

TEST_F(TextArgTest, EscapesExpressionsAndFlags)
{
    ASSERT_EQ(host.Run(L"var nl = \"x\\ny\""), CommandResult::success) << host.Log();
    // The variable holds the escape itself; the argument resolves it after the expression.
    ASSERT_EQ(host.VarText(L"nl"), "x\\ny");
    struct Case {
        const wchar_t* token;
        const wchar_t* text;
        bool no_auto_wait;
        bool force_wait;
    };
    const Case cases[] = {
        {L"a\\nb", L"a\nb", false, false},
        {L"\"a\\nb\"", L"a\nb", false, false},
        {L"x\\\\w", L"x\\w", false, false},
        {L"x\\w", L"x", false, true},
        {L"\\\\c", L"\\c", false, false},
        {L"\\\\\\c", L"\\", true, false},
        {L"a\\cb\\wc", L"abc", true, true},
        {L"ab\\", L"ab", false, false},
        {L"a\\qb", L"ab", false, false},
        {L"\\<b\\>", L"\\<b\\>", false, false},
        {L"a\r\nb", L"a\nb", false, false},
        {L"\"<{{nl}}>\"", L"<x\ny>", false, false},
        {L"", L"", false, false},
    };
    for (const Case& c : cases) {
        const TextArgInfo got = Arg(c.token);
        EXPECT_EQ(got.text, c.text) << testing::PrintToString(std::wstring(c.token));
        EXPECT_EQ(got.no_auto_wait, c.no_auto_wait) << testing::PrintToString(std::wstring(c.token));
        EXPECT_EQ(got.force_wait, c.force_wait) << testing::PrintToString(std::wstring(c.token));
    }
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

TEST_F(TextArgTest, StringMacrosApplyInOrderWhileTheParserFlagIsOn)
{
    SysVars::MacroRes macros;
    macros.set(L"\\$name", {L"Mira", L"main.txt:1"});
    macros.set(L"Mira", {L"Mira Vell", L"main.txt:2"});
    // Escapes are resolved before macros: this one sees the line feed and leaves its own "\n".
    macros.set(L"\n", {L" \\n ", L"main.txt:3"});
    macros.set(L"(", {L"never", L"main.txt:4"});
    host.Sys().stringMacros.setCurVal(macros);

    EXPECT_EQ(Arg(L"\"$name\\nhi\"").text, L"Mira Vell \\n hi");
    EXPECT_EQ(host.LogCount("invalid macro expression. src:(, dest:never"), 1) << host.Log();

    host.Main()->using_macros.setCurVal(false);
    EXPECT_EQ(Arg(L"\"$name\\nhi\"").text, L"$name\nhi");
}

// A string macro too costly for the text, or one that would make it longer than 1,000,000
// characters, is named in one error and leaves the text as it was.
TEST_F(TextArgTest, ACostlyOrRunawayStringMacroLeavesTheTextAlone)
{
    struct Case {
        const wchar_t* pattern;
        std::wstring result;
        std::wstring text;
        const char* logged;
    };
    const Case cases[] = {
        {L"(a+)+b", L"x", std::wstring(30, L'a') + L"cb", "(error) stringMacro: pattern too costly: '(a+)+b'"},
        {L"c", std::wstring(2000, L'c'), std::wstring(600, L'c'),
         "(error) stringMacro: 'c' makes the text longer than 1000000 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        SysVars::MacroRes macros;
        macros.set(c.pattern, {c.result, L"main.txt:1"});
        host.Sys().stringMacros.setCurVal(macros);
        host.ClearLog();
        EXPECT_EQ(Arg(L"\"" + c.text + L"\"").text, c.text);
        EXPECT_EQ(host.LogCount(c.logged), 1);
        EXPECT_EQ(host.LogCount("(error)"), 1);
    }
}

}  // namespace
}  // namespace zav
