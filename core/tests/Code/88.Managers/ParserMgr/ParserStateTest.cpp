/*
 * Drives a parser from one state to another and checks what the change does to the parser, to the
 * log and to the manager's count of lines read since the last wait. State names are tested first,
 * without a fixture. The change rules are laid out as a table: a fresh parser gets its start state
 * directly, setParserState is called once, and the return value, the state afterwards, the counter
 * and the log are compared. Those rules depend on global core variables and on the manager
 * singleton, so these must be in place before the call and put back afterwards. The last test pins
 * the counter's limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

TEST(ParserStateTest, NamesAndUnnamedValues)
{
    // Values with no name are answered with their number, whether they lie in a gap between named
    // ones, as 7 does, or far above them, as 200 does.
    struct Case {
        uint8_t value;
        const wchar_t* text;
    } cases[] = {
        {0, L"FORBID_READ"},        {6, L"TRY_WAIT_CMDFIN"},     {18, L"WAIT_TEXTDISPLAYFIN"},
        {31, L"ENGINE_STATE_YIELD"}, {7, L"INVALID: 7"},          {22, L"INVALID: 22"},
        {29, L"INVALID: 29"},        {200, L"INVALID: 200"},
    };
    // The value is streamed as an int because a uint8_t would be printed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(ParserStateToString(static_cast<ParserState>(c.value)), c.text) << int(c.value);
}

// Puts back the core variables and the parser manager the rules read.
class ParserStateChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _gameplay = CoreHelper::CoreVars().gameplaymode.load();
        _appType = CoreHelper::CoreVars().app_type.load();
        // A manager that already exists is used and left alone; one is created, and later
        // destroyed, only when there was none.
        _ownMgr = !CParserMgr::Exists();
        if (_ownMgr)
            CParserMgr::Create();
    }
    void TearDown() override
    {
        CoreHelper::CoreVars().gameplaymode = _gameplay;
        CoreHelper::CoreVars().app_type = _appType;
        if (_ownMgr)
            CParserMgr::Destroy();
    }

private:
    bool _gameplay = true;
    int32_t _appType = 0;
    bool _ownMgr = false;
};

// A parallel script may wait but not stop. A new wait is refused from WAIT_TIME and from
// PARALLEL_SCRIPT_YIELD, but accepted from WAIT_TEXTDISPLAYFIN. At index 0 during gameplay,
// PARSE_SCRIPT_FIN is refused for app type 1 and turned into PARSE_FIN for app type 2. Outside
// gameplay a wait or stop is accepted and resets the counter, yet the state stays PARSE_CONT;
// PARALLEL_SCRIPT_YIELD does take effect there.
TEST_F(ParserStateChangeTest, Rules)
{
    using S = ParserState;
    constexpr auto MAIN = ScriptType::MAIN_STACK_SCRIPT;
    constexpr auto PARALLEL = ScriptType::PARALLEL_SCRIPT;
    // The return value and the resulting state are separate columns because they can disagree: a
    // wait outside gameplay returns true and leaves the state untouched.
    struct Case {
        const char* what;
        bool gameplay;
        int32_t appType;
        ScriptType type;
        int32_t idx;
        S from, to;
        bool accepted;
        S after;
        bool resetsCounter;
        // Empty: nothing may be logged.
        std::string log;
    } cases[] = {
        {"parallel stop", true, 1, PARALLEL, 1, S::PARSE_CONT, S::PARSE_FIN, false, S::PARSE_CONT, false,
         "cannot wait on non main stack script. parserIdx: 1"},
        {"parallel wait", true, 1, PARALLEL, 1, S::PARSE_CONT, S::WAIT_TIME, true, S::WAIT_TIME, true,
         "setting parser idx: 1 to new state: WAIT_TIME"},
        {"wait into wait", true, 1, MAIN, 0, S::WAIT_TIME, S::WAIT_TWEEN_FINISH, false, S::WAIT_TIME, false,
         "invalid operation. trying to set parser state: WAIT_TWEEN_FINISH from state: WAIT_TIME"},
        {"yield into wait", true, 1, MAIN, 2, S::PARALLEL_SCRIPT_YIELD, S::WAIT_TIME, false, S::PARALLEL_SCRIPT_YIELD,
         false, "invalid operation. trying to set parser state: WAIT_TIME from state: PARALLEL_SCRIPT_YIELD"},
        {"pause after text", true, 1, MAIN, 2, S::WAIT_TEXTDISPLAYFIN, S::WAIT_TIME, true, S::WAIT_TIME, true,
         "setting parser idx: 2 to new state: WAIT_TIME"},
        {"wait ends", true, 1, MAIN, 0, S::WAIT_TIME, S::PARSE_CONT, true, S::PARSE_CONT, false, ""},
        {"forbid read", true, 1, MAIN, 0, S::PARSE_CONT, S::FORBID_READ, true, S::FORBID_READ, false,
         "setting parser idx: 0 to new state: FORBID_READ"},
        {"script_fin is final", true, 1, MAIN, 1, S::PARSE_SCRIPT_FIN, S::PARSE_CONT, false, S::PARSE_SCRIPT_FIN,
         false, "[Parser::setParserState] parser state currently: PARSE_SCRIPT_FIN. preventing state change"},
        {"script_fin above main", true, 1, MAIN, 1, S::PARSE_CONT, S::PARSE_SCRIPT_FIN, true, S::PARSE_SCRIPT_FIN,
         false, ""},
        {"script_fin on main in the player", true, 1, MAIN, 0, S::PARSE_CONT, S::PARSE_SCRIPT_FIN, false,
         S::PARSE_CONT, false, "script_fin should not be used in script index 0."},
        {"script_fin on main in a host", true, 2, MAIN, 0, S::PARSE_CONT, S::PARSE_SCRIPT_FIN, true, S::PARSE_FIN,
         true, ""},
        {"script_fin on main outside gameplay", false, 2, MAIN, 0, S::PARSE_CONT, S::PARSE_SCRIPT_FIN, true,
         S::PARSE_CONT, false, ""},
        {"wait outside gameplay", false, 2, MAIN, 0, S::PARSE_CONT, S::WAIT_TIME, true, S::PARSE_CONT, true,
         "setting parser idx: 0 to new state: WAIT_TIME"},
        {"stop outside gameplay", false, 2, MAIN, 1, S::PARSE_CONT, S::PARSE_FIN, true, S::PARSE_CONT, true, ""},
        {"yield outside gameplay", false, 2, PARALLEL, 1, S::PARSE_CONT, S::PARALLEL_SCRIPT_YIELD, true,
         S::PARALLEL_SCRIPT_YIELD, false, "setting parser idx: 1 to new state: PARALLEL_SCRIPT_YIELD"},
    };
    CParserMgr& mgr = CParserMgr::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHelper::CoreVars().gameplaymode = c.gameplay;
        CoreHelper::CoreVars().app_type = c.appType;
        Parser parser;
        parser._script_type = c.type;
        parser.parserIdx = c.idx;
        // Set directly, so that reaching the start state does not itself go through the rules
        // under test.
        parser._ParserState = c.from;
        mgr.ResetReadLinesSinceWait();
        // The counter is run up to its limit beforehand. A change that resets it then shows as the
        // limit no longer being reached, and one that does not leaves it reached.
        for (int32_t i = 0; i < CParserMgr::GetReadLineLimit(); ++i)
            mgr.CountReadLine();
        ASSERT_TRUE(mgr.ReadLineLimitReached());

        // Opened after the parser is built and the counter filled, so a row with an empty log text
        // compares just what the call and the queries after it write.
        Testing::LogCapture log;
        EXPECT_EQ(parser.setParserState(c.to), c.accepted);
        EXPECT_EQ(ParserStateToString(parser.getParserState()), ParserStateToString(c.after));
        EXPECT_EQ(mgr.ReadLineLimitReached(), !c.resetsCounter);
        if (c.log.empty())
            EXPECT_EQ(log.Text(), "");
        else
            EXPECT_EQ(log.Count(c.log), 1) << log.Text();
    }
}

TEST_F(ParserStateChangeTest, RefusalsNameWhereTheyHappened)
{
    CoreHelper::CoreVars().gameplaymode = true;
    Parser parser;
    parser._script_type = ScriptType::PARALLEL_SCRIPT;
    parser.parserIdx = 3;
    parser._ParserState = ParserState::PARSE_CONT;
    Testing::LogCapture log;
    EXPECT_FALSE(parser.setParserState(ParserState::PARSE_FIN));
    // The function name followed by a closing parenthesis must be in the log once, so a refusal
    // can be traced to the place that raised it.
    EXPECT_EQ(log.Count("setParserState)"), 1) << log.Text();
}

TEST_F(ParserStateChangeTest, LineCounterLimit)
{
    CParserMgr& mgr = CParserMgr::GetInstance();
    mgr.ResetReadLinesSinceWait();
    // The limit is inclusive: 4999 lines stay below it and the 5000th reaches it. The number is
    // written out here so that a changed limit fails this test, while the table above follows
    // GetReadLineLimit.
    for (int32_t i = 0; i < 4999; ++i)
        mgr.CountReadLine();
    EXPECT_FALSE(mgr.ReadLineLimitReached());
    mgr.CountReadLine();
    EXPECT_TRUE(mgr.ReadLineLimitReached());
    EXPECT_EQ(CParserMgr::GetReadLineLimit(), 5000);
}

}  // namespace
}  // namespace zav
