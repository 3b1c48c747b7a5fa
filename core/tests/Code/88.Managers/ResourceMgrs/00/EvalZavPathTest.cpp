/*
 * Checks how a path written in a script, together with a command's default folder, becomes a
 * normalised NFilepath. The text may be quoted, use backslashes, hold {{variables}}, name a top
 * folder itself, or be preceded by the prefix of the script that is parsing a line. The tests run
 * EvalZavPath over tables of inputs and look at both the path and the log, because a bad top
 * folder is reported while a path is still returned. The fixture supplies the variables and the
 * parser that the expansion and the prefix need.
 */
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"

#include <gtest/gtest.h>

#include <string>

#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgrFixture.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LogCapture;

// User variables name = "fufu" and empty = "", and a main parser that is not parsing a line.
class EvalZavPathTest : public Testing::VarParserMgrFixture {
protected:
    void SetUp() override
    {
        VarParserMgrFixture::SetUp();
        // Added after the base SetUp has run. An existing variable that expands to nothing lets
        // the tests tell an empty result from an empty input.
        CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(
            L"empty", VNVar(std::wstring(), VNVarRange::GLOBAL));
    }
};

TEST_F(EvalZavPathTest, ResolvesEveryFormAScriptMayWrite)
{
    // Three things vary: a relative text gets the folder in front, one that already begins with
    // that folder does not get it twice, and one with a leading slash ignores the folder.
    // "/Movie/op.webm" is an error because its top folder is not a known one (Movies is), yet its
    // lowered path still comes back.
    const struct {
        const wchar_t* folder;
        const wchar_t* text;
        const wchar_t* path;
        // The text of the invalid-path error, or nothing logged at all.
        const char* error;
    } cases[] = {
        {L"Images/", L"bg01.png", L"/images/bg01.png", nullptr},
        {L"Images/", L"Images/bg01.png", L"/images/bg01.png", nullptr},
        // The default-folder comparison is case-sensitive, the top-folder lookup is not.
        {L"Images/", L"images/bg01.png", L"/images/images/bg01.png", nullptr},
        {L"Images/", L"/Images/bg01.png", L"/images/bg01.png", nullptr},
        {L"BGM/", L"/Images/bg01.png", L"/images/bg01.png", nullptr},
        {L"", L"/Images/bg01.png", L"/images/bg01.png", nullptr},
        {L"Scripts/", L"/SaveData/save01.xml", L"/savedata/save01.xml", nullptr},
        {L"Images/", L"\\Images\\bg01.png", L"/images/bg01.png", nullptr},
        {L"Images/", L"sub\\Bg01.PNG", L"/images/sub/bg01.png", nullptr},
        {L"Images/", L"\"bg01.png\"", L"/images/bg01.png", nullptr},
        {L"Movies/", L"/Movie/op.webm", L"/movie/op.webm", "invalid path:'/Movie/op.webm'"},
        {L"Scripts/", L"/readme.txt", L"/readme.txt", "invalid path:'/readme.txt'"},
        {L"Scripts/", L"\\Readme.txt", L"/readme.txt", "invalid path:'/Readme.txt'"},
        {L"/", L"a.png", L"/a.png", nullptr},
        {L"/", L"/Fonts/a.ttf", L"/fonts/a.ttf", nullptr},
        {L"", L"a.png", L"/a.png", nullptr},
        {L"Images/", L"{{name}}.png", L"/images/fufu.png", nullptr},
        {L"Images/", L"\"{{name}}/{{name}}.png\"", L"/images/fufu/fufu.png", nullptr},
        {L"Images/", L"/Images/{{name}}.png", L"/images/fufu.png", nullptr},
        // Expanding to nothing leaves a relative, empty text.
        {L"Images/", L"{{empty}}", L"/images/", nullptr},
        {L"", L"{{empty}}", L"/", nullptr},
        // Containment is the file layer's job.
        {L"Images/", L"../secret.txt", L"/images/../secret.txt", nullptr},
    };
    for (const auto& c : cases) {
        const std::string where = NHelper::ws2s(std::wstring(c.folder) + L" + " + c.text);
        // A new capture for each row, so the counts below belong to that row alone.
        LogCapture log;
        EXPECT_EQ(EvalZavPath(c.folder, c.text).GetFilepathFromTop(), c.path) << where;
        if (c.error) {
            // The message quotes the text with its slashes turned but its case kept:
            // "\\Readme.txt" is reported as '/Readme.txt', while the path is "/readme.txt".
            EXPECT_EQ(log.Count(c.error), 1) << where << "\n" << log.Text();
            EXPECT_EQ(log.Count(":EvalZavPath)"), 1) << where << "\n" << log.Text();
        } else {
            EXPECT_EQ(log.Text(), "") << where;
        }
    }
}

TEST_F(EvalZavPathTest, AnEmptyTextLogsAPlainErrorAndGivesTheUndefinedPath)
{
    // Quotes are taken off before the test for emptiness, so a pair of quotes counts as empty.
    // "{{empty}}" does not: it holds text until it is expanded, and gives "/images/" without an
    // error.
    for (const wchar_t* text : {L"", L"\"\""}) {
        LogCapture log;
        const NFilepath path = EvalZavPath(L"Images/", text);
        EXPECT_EQ(path, NFilepath()) << NHelper::ws2s(text);
        EXPECT_TRUE(path.IsUndefined());
        EXPECT_EQ(log.Count("empty path"), 1) << log.Text();
        // Plain: no source location follows.
        EXPECT_EQ(log.Count("EvalZavPath"), 0) << log.Text();
    }
}

TEST_F(EvalZavPathTest, OnlyTheScriptParsingALineLendsItsPathPrefix)
{
    CParserMgr& mgr = CParserMgr::GetInstance();
    Parser* main = mgr.MainParser();
    ASSERT_NE(main, nullptr);

    // The prefix joins the text, not the folder: "ch1/" and "bg01.png" under "Images/" give
    // "/images/ch1/bg01.png". A prefix that starts with a slash makes the whole text absolute, so
    // "/Movies/" replaces the default folder.
    const struct {
        const wchar_t* prefix;
        const wchar_t* folder;
        const wchar_t* text;
        const wchar_t* path;
    } cases[] = {
        {L"", L"Images/", L"bg01.png", L"/images/bg01.png"},
        {L"ch1/", L"Images/", L"bg01.png", L"/images/ch1/bg01.png"},
        // The prefix goes in front before expansion and before the absolute-path test.
        {L"{{name}}/", L"Images/", L"bg01.png", L"/images/fufu/bg01.png"},
        {L"/Movies/", L"Images/", L"op.webm", L"/movies/op.webm"},
    };
    for (const auto& c : cases) {
        main->filepath_prefix.setCurVal(c.prefix);
        // Index 0 makes the main parser the one that is parsing; only in this state does its
        // prefix count.
        mgr.SetParserIndex(0);
        ASSERT_EQ(mgr.CurParser_Parsing_Optional(), main);
        EXPECT_EQ(EvalZavPath(c.folder, c.text).GetFilepathFromTop(), c.path) << NHelper::ws2s(c.prefix);

        // Between frames nobody is parsing: the same script's prefix is not used.
        mgr.ResetParserIndexToTop();
        ASSERT_EQ(mgr.CurParser_Parsing_Optional(), nullptr);
        // The expected path is simply folder plus text, the same for each row although the prefix
        // is still set on the parser.
        EXPECT_EQ(EvalZavPath(c.folder, c.text), NFilepath(std::wstring(c.folder) + c.text)) << NHelper::ws2s(c.prefix);
    }
}

TEST_F(EvalZavPathTest, RaisesNoCheckWithoutParsers)
{
    // The first pass leaves a manager without parsers, the second has no manager at all. Either
    // way the path is made without a prefix.
    for (bool withMgr : {true, false}) {
        if (withMgr)
            lines.RemoveParsers();
        else
            lines.RemoveParserMgr();
        CheckCapture checks;
        EXPECT_EQ(EvalZavPath(L"Images/", L"bg01.png").GetFilepathFromTop(), L"/images/bg01.png");
        EXPECT_EQ(checks.Checks(), 0) << checks.Text();
    }
}

}  // namespace
}  // namespace zav
