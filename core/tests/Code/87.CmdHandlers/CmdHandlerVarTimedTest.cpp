// The commands varChange, forRun and varChecker: the variable tween a varChange makes, the rounds
// forRun runs and refuses, and what varChecker refuses (the checker's own watching is its object's
// tests, 80.Obj/System).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CommandResultRecorder.h"
#include "Support/LogCommand.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ScriptHost;

// Gives -1.0 both for a variable that does not exist and for one without a value, so a missing
// variable fails a comparison instead of throwing. A variable that really holds -1 looks the same,
// so expected values here must be other numbers.
double UserNumber(const ScriptHost& host, const wchar_t* name)
{
    const std::optional<VNVar> var = host.UserVar(name);
    return var && var->value ? var->value->number : -1.0;
}

TEST(CmdHandlerVarChange, ANumberVariableEasesToItsValueAndADotLineWaitsForIt)
{
    ScriptHost host;
    // The leading dot holds the script at the second line, so "done" is the probe: it can exist
    // only once the parser has got past the tween.
    ASSERT_TRUE(host.Start("temp_globalvar x = 0\n"
                           ".varChange x 100 1000 a1\n"
                           "temp_globalvar done = 1\n"));
    host.Step();
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);
    // A new tween counts at most 1 ms of its first step.
    host.Steps(50, 10);
    // If the capped first step is among these fifty, the tween has counted 1 + 49 * 10 = 491 ms of
    // its 1000, an even ease gives 49.1, and the tolerance of 1 covers it.
    EXPECT_NEAR(UserNumber(host, L"x"), 50.0, 1.0);
    host.Steps(50, 10);
    EXPECT_NEAR(UserNumber(host, L"x"), 100.0, 1.0);
    EXPECT_EQ(host.VarText(L"done"), "<missing>");
    // Two more steps carry the tween past 1000 ms even with the time lost at its start. Only then
    // is the value exactly 100 and the line after the tween run.
    host.Steps(2, 10);
    EXPECT_DOUBLE_EQ(UserNumber(host, L"x"), 100.0);
    EXPECT_EQ(host.VarText(L"done"), "1");
}

TEST(CmdHandlerVarChange, TheRelativeFormAddsAndAnUnknownOrTextVariableIsRefused)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("// lines come from the test\n"));
    host.Step();
    ASSERT_EQ(host.Run(L"temp_globalvar x = 10"), CommandResult::success);
    ASSERT_EQ(host.Run(L"temp_globalvar word = \"ten\""), CommandResult::success);
    // The relative form gives 10 + 5 = 15. The plain form below sets the value instead, so x ends
    // at 5 and not at 20.
    ASSERT_EQ(host.Run(L"varChange2 x 5"), CommandResult::success);
    EXPECT_DOUBLE_EQ(UserNumber(host, L"x"), 15.0) << "without a duration at once";
    ASSERT_EQ(host.Run(L"varChange x 5"), CommandResult::success);
    EXPECT_DOUBLE_EQ(UserNumber(host, L"x"), 5.0);

    struct Case {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    // A null third field means that the log is not checked for that line.
    const Case cases[] = {
        {L"varChange word 100 1000", CommandResult::failure_error_handled, "var: 'word' type is not a number"},
        {L"varChange nope 100 1000", CommandResult::failure_error_handled, "var: 'nope' does not exist"},
        {L"varChange x lots 1000", CommandResult::error_invalid_input, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        // Cleared for each line, so a count of 1 belongs to this line alone.
        host.ClearLog();
        EXPECT_EQ(host.Run(c.line), c.result);
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1);
        }
    }
    // Both variables must still hold what they had before the refused lines.
    EXPECT_EQ(host.VarText(L"word"), "ten");
    EXPECT_DOUBLE_EQ(UserNumber(host, L"x"), 5.0);
}

TEST(CmdHandlerForRun, ItRunsItsLineOncePerWholeNumberInOrderAndRefusesEmptyOrHugeRanges)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("// lines come from the test\n"));
    host.Step();
    Testing::LogCommand log;
    Testing::CommandResultRecorder results;
    // The script line returns one result for the whole file, so the recorder collects what each
    // forRun inside it returned.
    results.Record(CCommandMgr::GetInstance().Commands().forRun, &NCommands::Execute_forRun);
    // Both ends are included, so 1 to 3 is three rounds, yet an end equal to the start is refused
    // like a descending range. In the last line the doubled braces are escapes: round 1 turns the
    // text into {{1 + 1}}, which is then evaluated and logs 2, and round 2 logs 3.
    host.WriteScript("rounds.txt", "forRun 1 3 \"var v{} = {} | log {}\"\n"
                                   "forRun 1.9 3.2 \"log b{}\"\n"
                                   "forRun 3 1 \"log never\"\n"
                                   "forRun 3 3 \"log never\"\n"
                                   "forRun 0 99999 \"log never\"\n"
                                   "forRun 1 2 \"log {{{{1 + {}}}}}\"\n");
    ASSERT_EQ(host.RunFetched(L"script rounds.txt"), CommandResult::success);
    host.Steps(5);

    EXPECT_EQ(results.results,
              (std::vector<CommandResult>{CommandResult::success, CommandResult::success,
                                          CommandResult::error_invalid_input, CommandResult::error_invalid_input,
                                          CommandResult::error_invalid_input, CommandResult::success}));
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"1", L"2", L"3", L"b1", L"b2", L"b3", L"2", L"3"}));
    // 0 to 99999 with both ends included is 99999 - 0 + 1 = 100000 rounds.
    EXPECT_EQ(host.LogCount("forRun: 100000 rounds is more than 10000"), 1);
    // Each fraction is named once, though the rounds run commands of their own.
    EXPECT_EQ(host.LogCount("'1.9' (word 1) should be a whole number; taken as 1: forRun 1.9 3.2"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("'3.2' (word 2) should be a whole number; taken as 3: forRun 1.9 3.2"), 1) << host.Log();
    EXPECT_EQ(host.Run(L"forRun 1 3 \"log key\""), CommandResult::failure_script_only)
        << "a line no script is parsing, as a key trigger's";
}

TEST(CmdHandlerVarChecker, AnEmptyExpressionOrANameOfAnotherKindIsRefusedAndANewCheckerReplacesTheOld)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("// lines come from the test\n"));
    host.Step();
    Testing::LogCommand log;
    ASSERT_EQ(host.Run(L"temp_globalvar x = 5"), CommandResult::success);
    // Takes the name "box" for an object that is not a checker, for the refusal below.
    ASSERT_EQ(host.Run(L"empty box 0 0 1"), CommandResult::success);

    host.ClearLog();
    EXPECT_EQ(host.Run(L"varChecker c \"\" \"log {}\""), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("NVarChecker: invalid input"), 1);
    EXPECT_EQ(host.Run(L"varChecker box x \"log {}\""), CommandResult::failure_error_handled);
    // Gives a checker created in spite of the refusal the chance to log before the list is
    // checked.
    host.Step();
    EXPECT_TRUE(log.Texts().empty()) << "a refused checker runs nothing";

    ASSERT_EQ(host.Run(L"varChecker c x \"log first {}\""), CommandResult::success);
    // Holding the pointer keeps the first checker readable after its name has passed to the
    // second.
    const std::shared_ptr<NObj> first = CObjHelper::getObjWithName(L"c");
    ASSERT_EQ(host.Run(L"varChecker c x \"log second {}\""), CommandResult::success);
    EXPECT_TRUE(first && is_terminated_state(first->GetRunState()));
    host.Step();
    // Each checker logs once: the replaced one does not log again in the step. The number 5
    // reaches the command text with six decimals.
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"first 5.000000", L"second 5.000000"}));
    EXPECT_EQ(log.entries.back().source, L"obj: 'c'");
}

}  // namespace
}  // namespace zav
