// The condition commands if, elseif and else, run from real scripts in the script host: the results
// that carry a chain, which branch runs, and that a branch not taken leaves no trace.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CommandResultRecorder.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using R = CommandResult;

// Plays a main script for a few steps while the real condition handlers run behind a wrapper that
// keeps each result they give, in order.
class ConditionScript {
public:
    // The handlers are wrapped after the start and before the first step, so that no condition of
    // the script runs unrecorded. If the start fails, results stays empty and the caller's
    // comparison shows it. With steps at 0 the script has not run yet, and the caller can still
    // add files.
    explicit ConditionScript(std::string_view script, int steps = 6)
    {
        if (!host.Start(script))
            return;
        CommandList& commands = CCommandMgr::GetInstance().Commands();
        _recorder.Record(commands.vif, NCommands::Execute_vif);
        _recorder.Record(commands.velseif, NCommands::Execute_velseif);
        _recorder.Record(commands.velse, NCommands::Execute_velse);
        host.Steps(steps);
    }

    // How often a SystemLog line logged exactly this text (the stack listing that follows it may
    // quote the script line, but never with the blank line behind the text).
    int Logged(const std::string& text) { return host.LogCount(text + "\n\n"); }

    Testing::ScriptHost host;

private:
    // Declared after host and therefore destroyed before it, so the recorder goes while the game
    // it has hooked into still exists.
    Testing::CommandResultRecorder _recorder;

public:
    // A second name for the recorder's list, so it grows as the script plays. It must stay below
    // _recorder, since members are initialised in the order of their declaration.
    std::vector<CommandResult>& results = _recorder.results;
};

struct Case {
    const char* script;
    // One result for each if, elseif or else that was executed, in script order; other commands
    // such as SystemLog or var add nothing here.
    std::vector<CommandResult> results;
    // SystemLog texts that must be logged once, and those that must not be logged at all.
    std::vector<std::string> ran;
    std::vector<std::string> notRan;
};

// Each case plays in a host of its own, so neither variables nor an open chain can pass from one
// case to the next. The trace puts the script into the failure message.
void ExpectCase(const Case& c)
{
    SCOPED_TRACE(c.script);
    ConditionScript play(c.script);
    // The whole list is compared, so a handler that runs once too often or not at all fails the
    // case even when the logged texts are right.
    EXPECT_EQ(play.results, c.results);
    for (const std::string& text : c.ran)
        EXPECT_EQ(play.Logged(text), 1) << text << "\n" << play.host.Log();
    for (const std::string& text : c.notRan)
        EXPECT_EQ(play.Logged(text), 0) << text << "\n" << play.host.Log();
}

TEST(ConditionsTest, IfRunsTheBranchItsConditionChooses)
{
    // An if without an else-part reports what it found: success_if_true, or
    // success_evaluate_elseif_next_if_exists when the condition is false. With an else-part the
    // line has settled everything itself and gives plain success whichever branch ran, so "if
    // false ... else ..." logs "other" and returns success.
    const Case cases[] = {
        {"if true SystemLog \"then\"", {R::success_if_true}, {"then"}, {}},
        {"if false SystemLog \"then\"", {R::success_evaluate_elseif_next_if_exists}, {}, {"then"}},
        {"if false SystemLog \"then\" else SystemLog \"other\"", {R::success}, {"other"}, {"then"}},
        {"if true SystemLog \"then\" else SystemLog \"other\"", {R::success}, {"then"}, {"other"}},
        // An empty then-part runs nothing.
        {"if true else SystemLog \"other\"", {R::success}, {}, {"other"}},
        {"if false else SystemLog \"other\"", {R::success}, {"other"}, {}},
        // Conditions from parenthesised groups and double braces.
        {"if (2 == 2) SystemLog \"then\"", {R::success_if_true}, {"then"}, {}},
        {"if {{1 == 2}} SystemLog \"then\" else SystemLog \"other\"", {R::success}, {"other"}, {"then"}},
        // Comparing with undefined asks whether a variable exists; it is no mistake.
        {"if (nope == undefined) SystemLog \"then\" else SystemLog \"other\"", {R::success}, {"then"}, {"other"}},
        {"var x = 1\nif (x != undefined) SystemLog \"then\"", {R::success_if_true}, {"then"}, {}},
        // A quoted part may hold several commands.
        {"if true \"SystemLog \\\"one\\\" | SystemLog \\\"two\\\"\" else SystemLog \"other\"",
         {R::success},
         {"one", "two"},
         {"other"}},
        // An else inside the quoted then-part is text, not the else word.
        {"if (1 == 1) \"SystemLog \\\"x else y\\\"\" else SystemLog \"no\"", {R::success}, {"x else y"}, {"no"}},
        {"if (1 == 2) \"SystemLog \\\"x else y\\\"\" else SystemLog \"no\"", {R::success}, {"no"}, {"x else y"}},
        // A last word "else" is part of the then-part.
        {"if true SystemLog else", {R::success_if_true}, {"else"}, {}},
        // Each if starts its own chain.
        {"if true SystemLog \"first\"\nif false SystemLog \"then\"\nelse SystemLog \"other\"",
         {R::success_if_true, R::success_evaluate_elseif_next_if_exists, R::success},
         {"first", "other"},
         {"then"}},
    };
    for (const Case& c : cases)
        ExpectCase(c);
}

TEST(ConditionsTest, ElseifAndElseFollowTheChain)
{
    // The chain is carried by the results alone. After success_if_true an elseif or else runs
    // nothing and hands the same result on: in the first case elseif true is skipped, and else
    // still sees that a branch was taken. After success_evaluate_elseif_next_if_exists the next
    // link is open, so in the fourth case the chain passes through two false conditions and else
    // ends it with success.
    const Case cases[] = {
        {"if true SystemLog \"first\"\nelseif true SystemLog \"second\"\nelse SystemLog \"third\"",
         {R::success_if_true, R::success_if_true, R::success_if_true},
         {"first"},
         {"second", "third"}},
        {"if true SystemLog \"first\"\nelseif false SystemLog \"second\"\nelse SystemLog \"third\"",
         {R::success_if_true, R::success_if_true, R::success_if_true},
         {"first"},
         {"second", "third"}},
        {"if false SystemLog \"first\"\nelseif true SystemLog \"second\"\nelse SystemLog \"third\"",
         {R::success_evaluate_elseif_next_if_exists, R::success_if_true, R::success_if_true},
         {"second"},
         {"first", "third"}},
        {"if false SystemLog \"first\"\nelseif false SystemLog \"second\"\nelse SystemLog \"third\"",
         {R::success_evaluate_elseif_next_if_exists, R::success_evaluate_elseif_next_if_exists, R::success},
         {"third"},
         {"first", "second"}},
        // A quoted command of one token is unquoted; an elseif's condition may be evaluated.
        {"if false SystemLog \"first\"\nelseif (3 > 2) \"SystemLog \\\"alpha\\\" | SystemLog \\\"beta\\\"\"",
         {R::success_evaluate_elseif_next_if_exists, R::success_if_true},
         {"alpha", "beta"},
         {"first"}},
        {"if false SystemLog \"first\"\nelse \"SystemLog \\\"alpha\\\" | SystemLog \\\"beta\\\"\"",
         {R::success_evaluate_elseif_next_if_exists, R::success},
         {"alpha", "beta"},
         {"first"}},
    };
    for (const Case& c : cases)
        ExpectCase(c);
}

TEST(ConditionsTest, BadConditionsAndBrokenChainsRunNothing)
{
    struct ErrorCase {
        const char* script;
        std::vector<CommandResult> results;
        // Part of the expected error message; it is counted as a piece of the log, so text may
        // follow it.
        std::string logged;
    };
    // Two kinds of failure: a line with no command behind its condition gives error_invalid_input,
    // while a condition that is no boolean, or a link without an open chain, gives
    // failure_error_handled. Neither 1, 0 nor True counts as a boolean. The value in the chain
    // message is the number of the previous result, which is 0 after a var line and also after an
    // if that returned plain success.
    const ErrorCase cases[] = {
        {"var a = 0\nif (a == 0)", {R::error_invalid_input}, "Command: if error. invalid tokens: if (a == 0)"},
        {"if 1 SystemLog \"then\"", {R::failure_error_handled}, "condition expression: '1' is not a boolean."},
        {"if True SystemLog \"then\"", {R::failure_error_handled}, "condition expression: 'True' is not a boolean."},
        // The expression's own error is the line's one error.
        {"if (nope[3]) SystemLog \"then\"", {R::failure_error_handled}, "invalid expression '(nope[3])': "},
        // An unset variable in arithmetic fails the expression, which names it.
        {"if (nope + 1 == 2) SystemLog \"then\"", {R::failure_error_handled},
         "invalid expression '(nope + 1 == 2)': unknown variable 'nope'\n"},
        {"if (nope) SystemLog \"then\"", {R::failure_error_handled},
         "condition expression: 'undefined' is not a boolean; unknown variable 'nope'\n"},
        {"if false SystemLog \"x\"\nelseif 0 SystemLog \"then\"",
         {R::success_evaluate_elseif_next_if_exists, R::failure_error_handled},
         "condition expression: '0' is not a boolean."},
        {"if false SystemLog \"x\"\nelseif (1 == 1)",
         {R::success_evaluate_elseif_next_if_exists, R::error_invalid_input},
         "Command: elseif error. invalid tokens: elseif (1 == 1)"},
        {"var v = 1\nelseif true SystemLog \"then\"",
         {R::failure_error_handled},
         "previous command not an 'if' or 'elseif'. value: '0' "},
        {"var v = 1\nelse SystemLog \"then\"",
         {R::failure_error_handled},
         "previous command not an 'if' or 'elseif'. value: '0' "},
        // An if with its own else-part closes the chain.
        {"if true SystemLog \"x\" else SystemLog \"y\"\nelse SystemLog \"then\"",
         {R::success, R::failure_error_handled},
         "previous command not an 'if' or 'elseif'. value: '0' "},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        ConditionScript play(c.script);
        EXPECT_EQ(play.results, c.results);
        EXPECT_EQ(play.host.LogCount(c.logged), 1) << play.host.Log();
        // The expected message has to be the one error of the whole script; a second report of the
        // same failure by the caller would make this 2.
        EXPECT_EQ(play.host.LogCount("(error) "), 1) << play.host.Log();
        // In these scripts "then" marks the branch that must not run. The texts "x" and "y" are
        // not checked, because in the last case the if before the broken else rightly logs "x".
        EXPECT_EQ(play.Logged("then"), 0) << play.host.Log();
    }
}

TEST(ConditionsTest, AnUnsetVariableComparesAsUndefinedWithOneWarning)
{
    struct UnsetCase {
        const char* script;
        std::vector<CommandResult> results;
        const char* ran;
        const char* notRan;
        // The warning after "(warning) /scripts/main.txt:1: ", or none.
        const char* warning;
    };
    // The unset side counts as undefined, which differs from any set value: seen != 1 is true and
    // takes the then-part, nope == 2 is false and takes the else-part. It makes no difference
    // which side the variable is on. Each line has its own else-part, so the result is success
    // throughout.
    const UnsetCase cases[] = {
        {"if (seen != 1) SystemLog \"then\" else SystemLog \"other\"", {R::success}, "then", "other",
         "'seen' is not set; it compares as undefined"},
        {"if (nope == 2) SystemLog \"then\" else SystemLog \"other\"", {R::success}, "other", "then",
         "'nope' is not set; it compares as undefined"},
        {"if (2 != nope) SystemLog \"then\" else SystemLog \"other\"", {R::success}, "then", "other",
         "'nope' is not set; it compares as undefined"},
        {"if (nope == \"a\") SystemLog \"then\" else SystemLog \"other\"", {R::success}, "other", "then",
         "'nope' is not set; it compares as undefined"},
        // Asking whether it exists is no mistake.
        {"if (nope == undefined) SystemLog \"then\" else SystemLog \"other\"", {R::success}, "then", "other",
         nullptr},
        {"if (nope != undefined) SystemLog \"then\" else SystemLog \"other\"", {R::success}, "other", "then",
         nullptr},
    };
    for (const UnsetCase& c : cases) {
        SCOPED_TRACE(c.script);
        ConditionScript play(c.script);
        EXPECT_EQ(play.results, c.results);
        EXPECT_EQ(play.Logged(c.ran), 1) << play.host.Log();
        EXPECT_EQ(play.Logged(c.notRan), 0) << play.host.Log();
        // Unlike arithmetic with an unset variable, a comparison is carried out, so a warning may
        // appear but no error.
        EXPECT_EQ(play.host.LogCount("(error) "), 0) << play.host.Log();
        // This counts warnings of any text, so a case without an expected one must stay free of
        // them.
        EXPECT_EQ(play.host.LogCount("(warning) "), c.warning ? 1 : 0) << play.host.Log();
        // The full text is checked with its place and closing line break, so nothing may be added
        // behind it. The line number is 1 because these scripts have a single line.
        if (c.warning) {
            EXPECT_EQ(play.host.LogCount(std::string("(warning) /scripts/main.txt:1: ") + c.warning + "\n"), 1)
                << play.host.Log();
        }
    }
}

TEST(ConditionsTest, ErrorsCarryTheHandlersPlace)
{
    // The var line between the two mistakes resets the previous result, so the else reports value
    // 0 and not the number of the failed if.
    ConditionScript play("if 1 SystemLog \"x\"\nvar v = 1\nelse SystemLog \"x\"");
    // The bracket right behind the message opens the place in the code that raised the error, so
    // the message must end exactly there.
    EXPECT_EQ(play.host.LogCount("(error) condition expression: '1' is not a boolean.\n("), 1) << play.host.Log();
    // The place closes with the name of the handler. One match is enough, since the other error
    // comes from the else handler.
    EXPECT_EQ(play.host.LogCount(":Execute_vif)"), 1) << play.host.Log();
    EXPECT_EQ(play.host.LogCount("(error) previous command not an 'if' or 'elseif'. value: '0' \n("), 1)
        << play.host.Log();
}

TEST(ConditionsTest, BranchesRunAsLinesOfTheConditionsScript)
{
    // Traced through: the false condition sets test to 3, a == 1 sets x to 123 and y to 4, and the
    // chain keeps 3 because its elseif is skipped. The sum is then 123 + 4 + 3 = 130.
    ConditionScript play(
        "var a = 1\n"
        "if (false) var test = 2 else var test = 3\n"
        "if (a == 1) \"var x = 123 | var y = 4\" else var z = 1\n"
        "if true var kept = 3\n"
        "elseif true var kept = 4\n"
        // Read only after the branches ran: the script waits for them.
        "var sum = (x + y + kept)\n");
    // The two ifs with an else-part give success; the last if and its elseif both give
    // success_if_true.
    EXPECT_EQ(play.results, (std::vector<CommandResult>{R::success, R::success, R::success_if_true, R::success_if_true}));
    // Script variables of main: the branches ran in its context.
    ASSERT_TRUE(play.host.ScriptVar(L"test"));
    EXPECT_EQ(play.host.VarText(L"test"), "3");
    EXPECT_EQ(play.host.VarText(L"x"), "123");
    EXPECT_EQ(play.host.VarText(L"y"), "4");
    // The else-part that would set z was not taken, so the variable was never created.
    EXPECT_EQ(play.host.VarText(L"z"), "<missing>");
    EXPECT_EQ(play.host.VarText(L"kept"), "3");
    EXPECT_EQ(play.host.VarText(L"sum"), "130");
}

TEST(ConditionsTest, ABranchRunsForTheScriptOfItsLine)
{
    // No steps are taken at construction, because sub.txt has to be on disk before the main script
    // runs its first line and asks for it.
    ConditionScript play("script sub.txt\nSystemLog \"main done\"\n", 0);
    // The second line reads the variable that the branch of the first one sets, so it logs 7 only
    // if the branch ran in the called script and before the script went on.
    play.host.WriteScript("sub.txt", "if true var local = 7\nSystemLog \"sub sees {{local}}\"\n");
    // The called script is fetched on the loader's own thread: steps wait a little in real time.
    play.host.StepUntil([&play] { return play.Logged("main done") > 0; });
    EXPECT_EQ(play.Logged("main done"), 1) << play.host.Log();
    EXPECT_EQ(play.Logged("sub sees 7"), 1) << play.host.Log();
    // The variable belongs to the called script and must not turn up among those of main.
    EXPECT_FALSE(play.host.ScriptVar(L"local"));
}

TEST(ConditionsTest, TheScriptReadsOnOnlyOnceItsBranchHasRun)
{
    Testing::ScriptHost host;
    // The words retry and mark are not registered yet. That works because the lines are executed
    // during the steps further down, so registration just has to come before those.
    ASSERT_TRUE(host.Start("if true retry\nmark\n"));
    // retry asks to run again on the next step once; mark notes when the script read on.
    std::vector<std::string> events;
    // Like events, this is captured by reference, so both are declared before the commands that
    // use them and outlive them.
    int retries = 0;
    // Builds a command that notes its word before it asks for its result, so a call that ends in a
    // rerun is listed too.
    auto command = [&events](const wchar_t* word, std::function<CommandResult()> result) {
        return std::make_shared<NCommand>(
            word,
            [&events, word, result](const ParseInfo&) {
                events.push_back(NHelper::ws2s(word));
                return result();
            },
            std::vector<std::wstring>{}, 1, -1, 0);
    };
    // The counter is compared before it is raised: the first call sees 0 and asks for a rerun, the
    // second sees 1 and succeeds.
    auto retry = CCommandMgr::GetInstance().RegisterCommandForTest(command(L"retry", [&retries] {
        return retries++ == 0 ? CommandResult::rerun_next_frame : CommandResult::success;
    }));
    auto mark = CCommandMgr::GetInstance().RegisterCommandForTest(command(L"mark", [] { return CommandResult::success; }));
    host.Steps(6);
    // Had the script read on while the branch was waiting for its rerun, mark would stand between
    // the two retries.
    EXPECT_EQ(events, (std::vector<std::string>{"retry", "retry", "mark"}));
}

TEST(ConditionsTest, UnknownOrSyncBranchesAreReportedByTheBranchAlone)
{
    {
        ConditionScript play("if true asdf");
        // The result tells which branch was chosen and not how it went, so it is success_if_true
        // although the branch's command does not exist.
        EXPECT_EQ(play.results, (std::vector<CommandResult>{R::success_if_true}));
        EXPECT_EQ(play.host.LogCount("unknown command 'asdf'"), 1) << play.host.Log();
    }
    {
        // The leading dot makes this a sync command, which is refused because a branch does not
        // count as a script source. The if itself still reports a true condition.
        ConditionScript play("if true .SystemLog \"sync\"");
        EXPECT_EQ(play.results, (std::vector<CommandResult>{R::success_if_true}));
        EXPECT_EQ(play.host.LogCount("sync command cannot be from non-script source"), 1) << play.host.Log();
        // The refusal comes before the command runs, so its text is never shown.
        EXPECT_EQ(play.Logged("sync"), 0) << play.host.Log();
    }
}

TEST(ConditionsTest, BranchesNotTakenEvaluateNothing)
{
    // The failing index expression reports itself only when its branch runs.
    struct EvalCase {
        const char* script;
        std::vector<CommandResult> results;
        // How often "invalid expression" is expected in the log: 1 where the branch with the index
        // expression is taken, otherwise 0.
        int expressionErrors;
    };
    // The cases with one error show that the expression really does fail when reached; without
    // them the zeros would prove nothing. A skipped then-part, else-part and elseif branch each
    // appear with the same expression.
    const EvalCase cases[] = {
        {"if true SystemLog (nope[3])", {R::success_if_true}, 1},
        {"if false SystemLog (nope[3])", {R::success_evaluate_elseif_next_if_exists}, 0},
        {"if true SystemLog \"x\" else SystemLog (nope[3])", {R::success}, 0},
        {"if false SystemLog \"x\"\nelseif true SystemLog (nope[3])",
         {R::success_evaluate_elseif_next_if_exists, R::success_if_true},
         1},
        {"if false SystemLog \"x\"\nelseif false SystemLog (nope[3])\nelse SystemLog \"y\"",
         {R::success_evaluate_elseif_next_if_exists, R::success_evaluate_elseif_next_if_exists, R::success},
         0},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.script);
        ConditionScript play(c.script);
        EXPECT_EQ(play.results, c.results);
        EXPECT_EQ(play.host.LogCount("invalid expression"), c.expressionErrors) << play.host.Log();
    }
}

TEST(ConditionsTest, TheElseWordMayBeALocalisedSpelling)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("if false SystemLog \"then\" sonst SystemLog \"other\"\n"));
    // The if finds its else-part by the words of the else command, so a word added to that command
    // also splits an if line. It must be added before the first step, when the line is executed.
    // Unrecognised, "sonst" and what follows would belong to the then-part, and a false condition
    // would run nothing.
    CCommandMgr::GetInstance().Commands().velse->AddCommandToken(L"sonst");
    host.Steps(6);
    EXPECT_EQ(host.LogCount("other\n\n"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("then\n\n"), 0) << host.Log();
}

TEST(ConditionsTest, ElseifAndElseTakeARerunLikeAnOpenChain)
{
    // These cases call the handlers directly, because the previous result can then be set to a
    // value that a script would not easily produce at that point.
    struct Direct {
        CommandResult (*handler)(const ParseInfo&);
        const wchar_t* line;
        CommandResult previous;
        CommandResult result;
        // Whether the branch is expected to run and log "ran".
        bool runs;
    };
    // A previous rerun_next_frame is treated as an open chain: the elseif tests its condition and
    // the else runs its command. After success_if_true the elseif passes that result on without
    // running, and after a failure the else fails as well.
    const Direct cases[] = {
        {NCommands::Execute_velseif, L"elseif true SystemLog \"ran\"", R::rerun_next_frame, R::success_if_true, true},
        {NCommands::Execute_velse, L"else SystemLog \"ran\"", R::rerun_next_frame, R::success, true},
        {NCommands::Execute_velseif, L"elseif true SystemLog \"ran\"", R::success_if_true, R::success_if_true, false},
        {NCommands::Execute_velse, L"else SystemLog \"ran\"", R::failure_error_handled, R::failure_error_handled,
         false},
    };
    // Counted by index so that the trace can name the case; several lines are the same text and
    // could not be told apart.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Direct& c = cases[i];
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("SystemLog \"start\"\n"));
        host.Step();
        ParseInfo info = ParseInfo::CreateFromLine(c.line);
        // A line made this way has no predecessor in a script, so the result the handler is to
        // look at is set by hand.
        info.previous_result = c.previous;
        EXPECT_EQ(c.handler(info), c.result);
        // The branch need not have run when the handler returns, so the log is read after some
        // further steps.
        host.Steps(3);
        EXPECT_EQ(host.LogCount("ran\n\n"), c.runs ? 1 : 0) << host.Log();
        // This concerns the last case alone. The message prints the previous result as a number,
        // and failure_error_handled is 12.
        if (c.result == R::failure_error_handled) {
            EXPECT_EQ(host.LogCount("previous command not an 'if' or 'elseif'. value: '12' "), 1) << host.Log();
        }
    }
}

}  // namespace
}  // namespace zav
