// Running lines through the real command table, option words and object-type words, on the sample's
// definition file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "CommandMgrGame.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

// Line text and tokens are given separately and never derived from each other, so a case can pair
// text with tokens that do not fit it, such as an empty line with a token or a line with no
// tokens.
ParseInfo HelperLine(const std::wstring& line, std::vector<std::wstring> tokens)
{
    ParseInfo info;
    info.line = line;
    info.tokens = std::move(tokens);
    return info;
}

// The sample game's commands, an engine state on line 0 in editing mode and the expression manager.
class CommandHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game.Init());
        CoreMgr::Create(&app);
        // The state goes in before lines is built below, because that fixture is set up on top of
        // the core manager and its states.
        CoreMgr::GetInstance().vnstates.push_back(std::make_shared<VNState>());
        lines.emplace();
        // Like the engine, the expression manager lives until the process ends.
        if (!CVarParserMgr::Exists())
            CVarParserMgr::Create();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the line fixture goes while the core manager
        // it was built after still exists.
        lines.reset();
        CoreMgr::Destroy();
    }

    Testing::CommandMgrGame game;
    Testing::RecordingApp app;
    // Optional, so that it can be built in SetUp after CoreMgr exists; a plain member would
    // already be constructed before SetUp runs.
    std::optional<Testing::LineTrackFixture> lines;
};

TEST_F(CommandHelperTest, LinesWithoutACommand)
{
    {
        // The token names a command, yet an empty line succeeds and logs nothing. The same token
        // with the line "bg" is an error in the cases below.
        Testing::CheckCapture log;
        EXPECT_EQ(CCommandHelper::ExecuteLine(HelperLine(L"", {L"bg"})), CommandResult::success);
        EXPECT_EQ(log.Text(), "");
    }
    struct Case {
        std::wstring line;
        std::vector<std::wstring> tokens;
        std::string entry;
    };
    // The reported count leaves out the command word itself: {bg} alone gives 0, and bg0 with
    // seven words after it gives 7, one more than the limit of 6. The message quotes the word as
    // it was typed, so it says 'bg0' there.
    const Case cases[] = {
        {L"bg", {L"bg"}, "'bg' takes 2 to 6 words, got 0: bg\n"},
        {L"bg0 a b 1 2 3 4 5", {L"bg0", L"a", L"b", L"1", L"2", L"3", L"4", L"5"},
         "'bg0' takes 2 to 6 words, got 7: bg0 a b 1 2 3 4 5\n"},
        // Only the nearest few are offered.
        {L"move3 o 1 2", {L"move3", L"o", L"1", L"2"},
         "unknown command 'move3'; did you mean 'move', 'mover' or 'movex'?\n"},
        // Near names by edit distance, letters compared without case; only the nearest are offered.
        {L"BG a b", {L"BG", L"a", L"b"}, "unknown command 'BG'; did you mean 'bg'?\n"},
        {L"bgg a b", {L"bgg", L"a", L"b"}, "unknown command 'bgg'; did you mean 'bg' or 'bgm'?\n"},
        {L"waitt 5", {L"waitt", L"5"}, "unknown command 'waitt'; did you mean 'wait'?\n"},
        {L"qqzzx a", {L"qqzzx", L"a"}, "unknown command 'qqzzx'\n"},
        {L"text but no tokens", {}, "unmatched line: 'text but no tokens'"},
    };
    for (const Case& c : cases) {
        Testing::CheckCapture log;
        EXPECT_EQ(CCommandHelper::ExecuteLine(HelperLine(c.line, c.tokens)), CommandResult::error_unmatched_line);
        // The explanation has to appear exactly once. "ExecuteLine)" is part of the location that
        // an error carries, and it is what the warning at the end must lack.
        EXPECT_EQ(log.Count(c.entry), 1) << log.Text();
        EXPECT_GE(log.Count("ExecuteLine)"), 1) << log.Text();
        EXPECT_EQ(log.Count("not_implemented"), 0) << log.Text();
    }

    // Once the script has switched the error off, the same line is a warning without location.
    CoreHelper::SysVars().errorOnNoCommandMatch.getCurValMod() = false;
    // A new capture, so that the counts below cover this one call and not the errors logged in the
    // loop.
    Testing::CheckCapture log;
    // The result changes along with the log level: a line that matches nothing now counts as
    // success.
    EXPECT_EQ(CCommandHelper::ExecuteLine(HelperLine(L"bg", {L"bg"})), CommandResult::success);
    EXPECT_EQ(log.Count("'bg' takes 2 to 6 words, got 0: bg"), 1) << log.Text();
    EXPECT_EQ(log.Count("ExecuteLine)"), 0) << log.Text();
}

TEST_F(CommandHelperTest, LinesReachTheirHandlers)
{
    struct Case {
        std::wstring line;
        std::vector<std::wstring> tokens;
        CommandResult result;
        // Empty: the handler ran and logged nothing.
        std::string entry;
    };
    // The quoted argument stays one token, with its quotes and the space inside it, so setState
    // gets three words.
    const Case cases[] = {
        {L"setState \"Hello there\" b c", {L"setState", L"\"Hello there\"", L"b", L"c"}, CommandResult::success, ""},
    };
    for (const Case& c : cases) {
        Testing::CheckCapture log;
        EXPECT_EQ(CCommandHelper::ExecuteLine(HelperLine(c.line, c.tokens)), c.result);
        // An empty entry needs the whole log to be empty. Counting occurrences of an empty string
        // would prove nothing.
        if (c.entry.empty())
            EXPECT_EQ(log.Text(), "");
        else
            EXPECT_EQ(log.Count(c.entry), 1) << log.Text();
        EXPECT_EQ(log.Count("unmatched"), 0) << log.Text();
    }
}

TEST_F(CommandHelperTest, OptionWords)
{
    struct Case {
        std::wstring token, key, suffix;
        bool is;
    };
    // The token has to equal key plus suffix exactly. With key cacheLight and suffix 2 only
    // "cacheLight2" would do, so plain "cacheLight" fails, while "cacheLight23" passes with suffix
    // 23. Quotes or another letter case make it fail, and so does a suffix standing alone.
    const Case cases[] = {
        {L"cacheLight", L"cacheLight", L"", true},
        {L"cacheLight", L"cacheLight", L"2", false},
        {L"cacheLight23", L"cacheLight", L"23", true},
        {L"2DView2", L"2DView", L"2", true},
        {L"2DView", L"2DView", L"", true},
        {L"\"cacheLight\"", L"cacheLight", L"", false},
        {L"cachelight", L"cacheLight", L"", false},
        {L"cacheLight", L"noSuchOption", L"", false},
        {L"2", L"2DView", L"2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommandHelper::tokenIsCmdOption(c.token, c.key, c.suffix), c.is)
            << std::string(c.token.begin(), c.token.end()) << " / " << std::string(c.suffix.begin(), c.suffix.end());

    // The indexed form accepts positions outside the list. Here only 0 and 1 exist, so 2 and -1
    // both answer false instead of reading past the tokens.
    const std::vector<std::wstring> tokens = {L"tween", L"forever"};
    EXPECT_TRUE(CCommandHelper::tokenIsCmdOption(tokens, 1, L"forever"));
    EXPECT_FALSE(CCommandHelper::tokenIsCmdOption(tokens, 0, L"forever"));
    EXPECT_FALSE(CCommandHelper::tokenIsCmdOption(tokens, 2, L"forever"));
    EXPECT_FALSE(CCommandHelper::tokenIsCmdOption(tokens, -1, L"forever"));

    Testing::CheckCapture log;
    EXPECT_EQ(CCommandHelper::GetCmdOption(L"onUpdate"), L"onUpdate");
    EXPECT_EQ(log.Checks(), 0);
    // An unknown option raises a check and still returns a usable word. The capture spans both
    // calls, so the count going from 0 to 1 belongs to this one.
    EXPECT_EQ(CCommandHelper::GetCmdOption(L"noSuchOption"), L"unknown_option");
    EXPECT_EQ(log.Checks(), 1);
}

TEST_F(CommandHelperTest, TypeWords)
{
    // The variable t holds the text bg, so the word {{t}} below is replaced by its value before
    // the lookup and ends up as type 6, like bg itself.
    CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(
        L"t", VNVar(std::wstring(L"bg"), VNVarRange::GLOBAL));
    struct Case {
        std::wstring word;
        int type;
    };
    // Quotes around a word are dropped, but letter case counts: "bg" in quotes gives 6 and BG
    // gives 0. An unknown or empty word also gives 0, the undefined type.
    const Case cases[] = {
        {L"camera", 37}, {L"screenspace", 44}, {L"screen", 45}, {L"all", 1},
        {L"bg", 6},      {L"\"bg\"", 6},       {L"{{t}}", 6},   {L"bgm", 40},
        {L"nosuch", 0},  {L"BG", 0},           {L"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(CCommandHelper::stringToType(c.word)), c.type)
            << std::string(c.word.begin(), c.word.end());

    // This direction returns the word used in scripts, which can differ from the built-in name:
    // sysCamera comes back as camera.
    EXPECT_EQ(CCommandHelper::typeToString(NType::sysCamera), L"camera");
    EXPECT_EQ(CCommandHelper::typeToString(NType::bg), L"bg");
    EXPECT_EQ(CCommandHelper::typeToString(NType::axes), L"axes");  // no entry: the built-in name

    // A type word is no variable name.
    EXPECT_FALSE(VNVar::IsValidVarName(L"bg"));
    // Only a whole type word is refused. bgx merely begins with one and stays a valid name.
    EXPECT_FALSE(VNVar::IsValidVarName(L"camera"));
    EXPECT_TRUE(VNVar::IsValidVarName(L"bgx"));
}

TEST(NTypeTest, NamesOfTheKinds)
{
    struct Case {
        int type;
        std::wstring name;
    };
    // These are the built-in names, independent of the definition file: 37 is sysCamera here,
    // where typeToString answers camera.
    const Case cases[] = {{0, L"undefined"},  {1, L"all"},       {3, L"axes"},         {14, L"sound_effect"},
                          {37, L"sysCamera"}, {43, L"variable"}, {44, L"screenspace"}, {45, L"variable"}};
    for (const Case& c : cases)
        EXPECT_EQ(ntype2str(static_cast<NType>(c.type)), c.name) << c.type;

    Testing::CheckCapture log;
    // 46 has no name and falls back to the same word as type 0, so only the check and its message
    // tell the two apart.
    EXPECT_EQ(ntype2str(static_cast<NType>(46)), L"undefined");
    EXPECT_EQ(log.Checks(), 1);
    EXPECT_GE(log.Count("missing ntype: 46"), 1) << log.Text();
}

}  // namespace
}  // namespace zav
