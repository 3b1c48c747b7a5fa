// Script calls and the unique lock, played by real scripts in the script host: branches and parallel
// scripts, values bound at a bookmark, unique_script, the prevented paths, the pause of lower scripts,
// the lock, script_fin and the return to the main script.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/UI/Dialog/NDialog.h"
#include "Code/87.CmdHandlers/CmdHandlerScript.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/89.Misc/Helper.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ScriptHost;
using namespace std::chrono_literals;

// The branch script every call test starts: a bookmark with three names, and a line that shows it read.
constexpr const char* kSub = "SystemLog \"sub top\"\n"
                             "bookmark target5 _v1 _v2 _v3\n"
                             "SystemLog \"sub read\"\n"
                             "bookmark end\n";
// One line that shows itself when read, so the log tells whether a call really ran this file.
constexpr const char* kOther = "SystemLog \"other read\"\n";

// Writes both files that the tests call. It must come before the first line that names them; they
// are then known as /scripts/sub.txt and /scripts/other.txt.
void WriteCalledScripts(const ScriptHost& host)
{
    host.WriteScript("sub.txt", kSub);
    host.WriteScript("other.txt", kOther);
}

// How often a script's SystemLog line showed the text (the stack listing after it repeats the line).
int Shown(ScriptHost& host, const std::string& text) { return host.LogCount(text + "\n\n[Stack]"); }

// The main script counts as one, so 1 means that no called script is on the stack.
int32_t ParserCount() { return CParserMgr::GetInstance().getParserCount(); }

// True only for a variable that exists without a value. A variable that does not exist gives
// false, so a bookmark name left unbound is told apart from one that was never made.
bool IsUndefined(const std::optional<VNVar>& var)
{
    return var && (!var->value || var->value->type == Calc::TokenType::undefined);
}

// The same call is made with both commands. In either case the new script starts at the bookmark
// with the value 7; the difference is whether the caller keeps a note to wait for it and whether
// the next line runs in the same step.
TEST(ScriptCallTest, ABranchHoldsItsCallerUntilItHasLeftAndAParallelScriptDoesNot)
{
    struct Case {
        const char* command;
        // Whether the line after the call has run by the step in which the new script appears.
        bool callerReadsOn;
    };
    for (const Case& c : {Case{"script", false}, Case{"parallel_script", true}}) {
        SCOPED_TRACE(c.command);
        ScriptHost host;
        WriteCalledScripts(host);
        ASSERT_TRUE(host.Start(std::string(c.command) + " sub.txt target5 7\nvar after = 1\n"));
        // Stops in the very step that starts the script. It has read to its end by then but is
        // still on the stack, so its variables can be looked at.
        ASSERT_TRUE(host.StepUntil([&] { return host.Top() != host.Main(); })) << host.Log();

        Parser* sub = host.Top();
        EXPECT_EQ(sub->getCurScriptFilepath().GetFilepathFromTop(), L"/scripts/sub.txt");
        // With no id of its own a script is known by its path, bookmark and values together, here
        // the same text as its starting point.
        EXPECT_EQ(sub->getCustomId(), L"/scripts/sub.txt target5 7");
        EXPECT_EQ(sub->starting_point, L"/scripts/sub.txt target5 7");
        EXPECT_EQ(host.LogCount("[Execute_Script] loading new script:/scripts/sub.txt"), 1) << host.Log();
        // It started at the bookmark, read on from there in the same step, and bound only the value given.
        EXPECT_EQ(Shown(host, "sub top"), 0) << host.Log();
        EXPECT_EQ(Shown(host, "sub read"), 1) << host.Log();
        EXPECT_EQ(host.VarText(L"_v1", sub), "7");
        EXPECT_TRUE(IsUndefined(host.ScriptVar(L"_v2", sub)));
        EXPECT_TRUE(IsUndefined(host.ScriptVar(L"_v3", sub)));
        // Without a parser the lookup goes to the main script: the bound names belong to the
        // called script and must not appear in its caller.
        EXPECT_FALSE(host.ScriptVar(L"_v1"));

        const bool waits = host.Main()->waiting_for_branch_script_ids.contains(sub->unique_id);
        EXPECT_EQ(waits, !c.callerReadsOn);
        // A branch remembers the caller's id, 0 for the main script; a parallel script belongs to
        // nobody and holds -1.
        EXPECT_EQ(sub->source_script_id, c.callerReadsOn ? -1 : 0);
        EXPECT_EQ(host.VarText(L"after"), c.callerReadsOn ? "1" : "<missing>");

        // The ended script leaves the stack in the next step, and a waiting caller reads on.
        host.Step();
        EXPECT_EQ(host.Top(), host.Main());
        EXPECT_EQ(host.VarText(L"after"), "1");
        EXPECT_TRUE(host.Main()->waiting_for_branch_script_ids.empty());
    }
}

// A word before the file name is an id. It replaces the path as the script's name, and while a
// script with that id is running no other call may use it. The word current stands for the file of
// the calling script.
TEST(ScriptCallTest, ACustomIdNamesTheScriptAndCurrentRestartsTheCallersOwnFile)
{
    ScriptHost host;
    WriteCalledScripts(host);
    ASSERT_TRUE(host.Start("bookmark top _x\n"));
    host.Step();

    // Run directly, as the message-box dialog does: it keeps the started parser's id.
    NCommands::ScriptStart start{CommandResult::async_resource_loading, -1};
    // The call only reports that the file is still loading, so it is repeated, after a pause of
    // one millisecond for the worker, until it gives something else. The limit of 2000 tries ends
    // the test after some seconds if the file does not come.
    for (int i = 0; i < 2000 && start.result == CommandResult::async_resource_loading; ++i) {
        std::this_thread::sleep_for(1ms);
        start = NCommands::Handle_script(ParseInfo::CreateFromLine(L"script menu sub.txt target5 1"),
                                         ScriptType::MAIN_STACK_SCRIPT);
    }
    ASSERT_EQ(start.result, CommandResult::success) << host.Log();
    Parser* menu = host.ById(start.uniqueId);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, host.Top());
    EXPECT_EQ(menu->getCustomId(), L"menu");
    // The id hides the path in the name, but the starting point still keeps the path, bookmark and
    // value.
    EXPECT_EQ(menu->starting_point, L"/scripts/sub.txt target5 1");
    EXPECT_EQ(host.VarText(L"_v1", menu), "1");

    // The id is taken while that script runs, whatever file the second call names.
    host.ClearLog();
    EXPECT_EQ(host.RunFetched(L"script menu other.txt"), CommandResult::failure_no_error);
    EXPECT_EQ(host.LogCount("script id: 'menu' already exists + running. prevent load"), 1) << host.Log();
    EXPECT_EQ(Shown(host, "other read"), 0) << host.Log();
    // Called directly as well, to see the id in the answer: a refused start must give -1 and not
    // the id of the script that holds the name.
    const NCommands::ScriptStart refused = NCommands::Handle_script(
        ParseInfo::CreateFromLine(L"script menu other.txt"), ScriptType::MAIN_STACK_SCRIPT);
    EXPECT_EQ(refused.result, CommandResult::failure_no_error);
    EXPECT_EQ(refused.uniqueId, -1);

    // Starts main.txt a second time, as a new parser beside the first, at the bookmark top with
    // the value 5 for _x.
    EXPECT_EQ(host.RunFetched(L"script current top 5"), CommandResult::success) << host.Log();
    Parser* again = host.Top();
    ASSERT_NE(again, menu);
    EXPECT_EQ(again->getCurScriptFilepath().GetFilepathFromTop(), L"/scripts/main.txt");
    EXPECT_EQ(again->getCustomId(), L"/scripts/main.txt top 5");
    EXPECT_EQ(host.VarText(L"_x", again), "5");
}

// Lua files are run at once by the Lua state. No parser is added and nothing is logged as a loaded
// script, for a parallel call as well as for a branch.
TEST(ScriptCallTest, ALuaFileRunsWithoutStartingAParser)
{
    ScriptHost host;
    host.WriteScript("hello.lua", "local greeting = 'hello'\n");
    host.WriteScript("bad.lua", "this is not lua\n");
    ASSERT_TRUE(host.Start("var ready = 1\n"));
    host.Step();

    struct Case {
        const wchar_t* line;
        // How many times the log should report a file that Lua could not load.
        int loadErrors;
    };
    const Case cases[] = {
        {L"script hello.lua", 0},
        {L"parallel_script hello.lua", 0},
        // Reaching the Lua state is what makes the bad file's error show.
        {L"script bad.lua", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loadErrors << " errors expected");
        host.ClearLog();
        // Plain Run is enough: the first answer is already success and not a loading result. The
        // bad file gives success too; its error is only in the log.
        EXPECT_EQ(host.Run(c.line), CommandResult::success);
        EXPECT_EQ(ParserCount(), 1);
        EXPECT_EQ(host.LogCount("[Execute_Script] loading new script"), 0) << host.Log();
        EXPECT_EQ(host.LogCount("is not valid: bad.lua:"), c.loadErrors) << host.Log();
    }
}

// The first line leaves sub.txt on the stack, then unique_script names the same file in another
// way. Neither upper case letters, nor an id of its own, nor a bookmark makes it a different
// script.
TEST(ScriptCallTest, UniqueScriptComparesThePathTheCallWouldStart)
{
    struct Case {
        const char* line;
        // The file as the line wrote it, since the message repeats it in that form and not as the
        // normalised path.
        const char* name;
    };
    const Case cases[] = {
        {"unique_script sub.txt", "sub.txt"},
        {"unique_script Scripts/Sub.txt", "Scripts/Sub.txt"},
        {"unique_script again sub.txt target5", "sub.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptHost host;
        WriteCalledScripts(host);
        ASSERT_TRUE(host.Start("parallel_script sub.txt\n" + std::string(c.line) + "\nvar after = 1\n"));
        // The variable is set by the line after the refused one, so reaching it shows that the
        // refusal does not stop the caller.
        ASSERT_TRUE(host.StepUntil([&] { return host.VarText(L"after") == "1"; })) << host.Log();

        EXPECT_EQ(host.LogCount(std::string("Execute_unique_script. preventing load of already existing script: ")
                                + c.name),
                  1)
            << host.Log();
        EXPECT_EQ(host.LogCount("Command: unique_script failed. assuming handled"), 1) << host.Log();
        EXPECT_EQ(host.LogCount("[Execute_Script] loading new script:/scripts/sub.txt"), 1) << host.Log();
        // Main and the one parallel script, which has ended but has not left the stack yet.
        EXPECT_EQ(ParserCount(), 2);
    }
}

// With no such script running, unique_script behaves like an ordinary branch: it waits for the
// file, starts it and holds the caller until it has left.
TEST(ScriptCallTest, UniqueScriptWaitsForANewFileThenStartsIt)
{
    ScriptHost host;
    WriteCalledScripts(host);
    ASSERT_TRUE(host.Start("unique_script sub.txt\nvar after = 1\n"));
    host.Step();
    // The file is still being fetched: the line runs again once it is there.
    EXPECT_EQ(host.Main()->_previous_command_result.getCurVal(), CommandResult::async_resource_loading);
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_THREADED_RESOURCE_FETCH);
    // No parser may exist while the file is loading, or the repeated line would find its own
    // script and refuse itself.
    EXPECT_EQ(ParserCount(), 1);

    ASSERT_TRUE(host.StepUntil([&] { return host.Top() != host.Main(); })) << host.Log();
    EXPECT_EQ(Shown(host, "sub top"), 1) << host.Log();
    EXPECT_EQ(host.VarText(L"after"), "<missing>");
    host.Step();
    EXPECT_EQ(host.VarText(L"after"), "1");
    // The command ran more than once, for the loading result and again with the file there, but
    // the script may be started only once.
    EXPECT_EQ(host.LogCount("[Execute_Script] loading new script:/scripts/sub.txt"), 1) << host.Log();
}

// A prevented pattern is the beginning of a normalised path, so /scripts/sub stops
// /scripts/sub.txt. It is compared with the file a call would start, whatever id, bookmark or
// command the call uses.
TEST(ScriptCallTest, APreventedPathIsRefusedUnderAnyIdUntilItIsAllowed)
{
    ScriptHost host;
    WriteCalledScripts(host);
    ASSERT_TRUE(host.Start("var dir = \"Sub\"\n"));
    host.Step();

    // Evaluated, then normalised as a game path.
    EXPECT_EQ(host.Run(L"scriptPrevent \"Scripts/{{dir}}\""), CommandResult::success);
    // The variable gives Scripts/Sub, which is stored in lower case with a leading slash.
    EXPECT_EQ(host.Sys().scripts_to_prevent_load.getCurVal(), std::set<std::wstring>{L"/scripts/sub"});

    for (const wchar_t* line : {L"script sub.txt", L"script myid sub.txt", L"parallel_script sub.txt target5 1",
                                L"unique_script other sub.txt"}) {
        SCOPED_TRACE(testing::Message() << line);
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(line), CommandResult::failure_no_error);
        EXPECT_EQ(host.LogCount("script path: '/scripts/sub.txt"), 1) << host.Log();
        EXPECT_EQ(host.LogCount("prevented by pattern: '/scripts/sub'"), 1) << host.Log();
        EXPECT_EQ(ParserCount(), 1);
    }

    host.ClearLog();
    // Only a pattern that is in the list can be allowed again; a path that was not prevented is
    // reported as a handled failure.
    EXPECT_EQ(host.Run(L"scriptAllow Scripts/none"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) prefix did not previously exist. '/scripts/none'\n("), 1) << host.Log();

    // Written with different capitals than the pattern was; both are normalised to /scripts/sub
    // before they are compared.
    EXPECT_EQ(host.Run(L"scriptAllow scripts/SUB"), CommandResult::success);
    EXPECT_TRUE(host.Sys().scripts_to_prevent_load.getCurVal().empty());
    EXPECT_EQ(host.RunFetched(L"parallel_script myid sub.txt"), CommandResult::success) << host.Log();
    EXPECT_EQ(host.Top()->getCustomId(), L"myid");

    // Allow-all empties every pattern at once.
    EXPECT_EQ(host.Run(L"scriptPrevent Scripts/other"), CommandResult::success);
    // A whole folder: other.txt is now held back by two patterns, so allowing just one of them
    // would not be enough.
    EXPECT_EQ(host.Run(L"scriptPrevent Scripts/"), CommandResult::success);
    EXPECT_EQ(host.RunFetched(L"parallel_script other.txt"), CommandResult::failure_no_error);
    EXPECT_EQ(host.Run(L"scriptAllowAll"), CommandResult::success);
    EXPECT_TRUE(host.Sys().scripts_to_prevent_load.getCurVal().empty());
    EXPECT_EQ(host.RunFetched(L"parallel_script other.txt"), CommandResult::success) << host.Log();
}

// A call can fail at different points: at its words, at the file, or only at the bookmark, when
// the file is already there. None of them may leave a parser behind or a caller waiting for a
// script that does not exist.
TEST(ScriptCallTest, CallsThatCannotStartLeaveNoParser)
{
    ScriptHost host;
    WriteCalledScripts(host);
    ASSERT_TRUE(host.Start("var ready = 1\n"));
    host.Step();

    struct Case {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    const Case cases[] = {
        {L"script sub.txt nowhere 1", CommandResult::failure_error_handled,
         "[warp_to_bookmark] bookmark: 'nowhere' does not exist."},
        {L"script myid", CommandResult::error_invalid_input, "Command: script error. invalid tokens: script myid"},
        {L"parallel_script none.txt", CommandResult::failure_error_handled, "failed to load: '/scripts/none.txt'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(c.line), c.result);
        EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        EXPECT_EQ(ParserCount(), 1);
        // A leftover id here would hold the main script for good, as no script could end and
        // release it.
        EXPECT_TRUE(host.Main()->waiting_for_branch_script_ids.empty());
    }

    // The dialog's own script cannot start a second time while the dialog runs.
    host.Sys().sysMsgboxScript.setCurVal(NFilepath(L"Scripts/sub.txt"));
    // The flag is set by hand in place of an open dialog. The dialog is a single shared object, so
    // the flag has to be put back below for the second call and for later tests.
    NDialog::GetInstance()._active = true;
    host.ClearLog();
    EXPECT_EQ(host.RunFetched(L"script sub.txt"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) dialog script attempting to be created when already active"), 1) << host.Log();
    EXPECT_EQ(ParserCount(), 1);
    NDialog::GetInstance()._active = false;
    EXPECT_EQ(host.RunFetched(L"script sub.txt"), CommandResult::success);
    EXPECT_TRUE(host.Top()->is_dialog_script);
}

// The setting holds the id of the script below which scripts are paused, or -1 for none. As the
// main script has id 0, 0 is a real value here and must not be read as off.
TEST(ScriptCallTest, PauseLowerScriptsCannotBeGivenTwice)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("var ready = 1\n"));
    host.Step();

    EXPECT_EQ(host.Run(L"pauseLowerScripts yes"), CommandResult::error_invalid_input);
    // A word that is not a truth value must leave the setting at -1.
    EXPECT_EQ(host.Sys().prevent_scripts_under_unique_id.getCurVal(), -1);

    EXPECT_EQ(host.Run(L"pauseLowerScripts true"), CommandResult::success);
    EXPECT_EQ(host.Sys().prevent_scripts_under_unique_id.getCurVal(), 0);
    host.ClearLog();
    EXPECT_EQ(host.Run(L"pauseLowerScripts true"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) pauseLowerScripts currently active. cannot redo."), 1) << host.Log();
    // Unlike many other error messages, this one is not followed by a line that opens with a
    // bracket.
    EXPECT_EQ(host.LogCount("cannot redo.\n("), 0) << host.Log();

    // Only after this reset may the pause be given again, as the next lines show.
    EXPECT_EQ(host.Run(L"pauseLowerScripts false"), CommandResult::success);
    EXPECT_EQ(host.Sys().prevent_scripts_under_unique_id.getCurVal(), -1);
    EXPECT_EQ(host.Run(L"pauseLowerScripts true"), CommandResult::success);
    EXPECT_EQ(host.Sys().prevent_scripts_under_unique_id.getCurVal(), 0);
}

// The steps form one story on one host: the lock is refused to the script above, taken by the base
// script, used to turn away calls from the other script, and released by its holder. Each step
// needs the state that the one before it left.
TEST(ScriptCallTest, OnlyTheBaseScriptTakesTheLockAndOnlyItCallsScriptsOrReleasesIt)
{
    ScriptHost host;
    WriteCalledScripts(host);
    ASSERT_TRUE(host.Start("var ready = 1\n"));
    host.Step();
    ASSERT_EQ(host.RunFetched(L"parallel_script sub.txt"), CommandResult::success);
    const int32_t sub = host.Top()->unique_id;
    // The expected messages contain this id as text, so a different number has to stop the test
    // here.
    ASSERT_EQ(sub, 1);
    CParserMgr& mgr = CParserMgr::GetInstance();

    struct Step {
        const wchar_t* line;
        // The id of the script for which the line is run: 0 is the base script, sub the parallel
        // one.
        int32_t from;
        CommandResult result;
        // Null for the two steps that succeed, which have no message to look for.
        const char* logged;
    };
    const Step steps[] = {
        {L"unique_script_lock true", sub, CommandResult::failure_error_handled,
         "unique_script_lock attempted for id: 1, but not screenspace base script"},
        {L"unique_script_lock false", 0, CommandResult::failure_error_handled,
         "(error) unique_script_lock not in progress."},
        {L"unique_script_lock maybe", 0, CommandResult::error_invalid_input, "invalid tokens"},
        {L"unique_script_lock true", 0, CommandResult::success, nullptr},
        {L"unique_script_lock true", 0, CommandResult::failure_error_handled,
         "unique_script_lock already in progress at id: 0"},
        {L"script other.txt", sub, CommandResult::failure_error_handled,
         "unique_script_locked at id: 0. attempting script from id: 1. invalid"},
        {L"parallel_script other.txt", sub, CommandResult::failure_error_handled,
         "unique_script_locked at id: 0. attempting script from id: 1. invalid"},
        {L"unique_script_lock false", sub, CommandResult::failure_error_handled,
         "unique_script_lock in progress on id: 0. but attempted on id: 1"},
        {L"unique_script_lock false", 0, CommandResult::success, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "from " << s.from << (s.logged ? s.logged : " (no log)"));
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(s.line, s.from), s.result);
        if (s.logged) {
            EXPECT_EQ(host.LogCount(s.logged), 1) << host.Log();
        }
        // Checked after each step, so a refused call that still ran the file would be caught at
        // once.
        EXPECT_EQ(Shown(host, "other read"), 0) << host.Log();
    }
    EXPECT_FALSE(mgr.unique_script_locked());
    // Taking the lock ended the scripts above the base script.
    EXPECT_EQ(host.ById(sub)->getParserState(), ParserState::PARSE_SCRIPT_FIN);
}

// A true condition runs its command as a temporary script. Under the lock that must still work for
// the holder, or its own if lines would be refused as calls from another script.
TEST(ScriptCallTest, UnderTheLockTheHoldersConditionBranchRunsAndALineNoScriptGaveDoesNot)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("unique_script_lock true\n"
                           "if (1 == 1) SystemLog \"inside\"\n"
                           "if (1 == 2) SystemLog \"never\"\n"
                           "SystemLog \"after\"\n"
                           "wait\n"));
    // Enough steps for the lock, both conditions and the last message, after which the script
    // stands at its bare wait.
    host.Steps(4);
    // The lock's holder is the main script with id 0, so the value is compared with 0 and not just
    // tested.
    ASSERT_EQ(CParserMgr::GetInstance().unique_script_locked(), 0);
    EXPECT_EQ(Shown(host, "inside"), 1) << host.Log();
    EXPECT_EQ(Shown(host, "never"), 0) << host.Log();
    EXPECT_EQ(Shown(host, "after"), 1) << host.Log();
    // The main script must not be left waiting for the temporary script of its condition.
    EXPECT_TRUE(host.Main()->waiting_for_temp_parse_ids.empty());

    // A line with no source (a key trigger, an object's end) runs for the base script, the holder,
    // but is not its own: it neither runs nor waits in the queue. The holder's own line runs.
    struct Case {
        const char* text;
        int32_t source;
        // Whether an id is expected: a refused line gives no id, a line that is taken gives the id
        // of its temporary script.
        bool runs;
    };
    const Case cases[] = {{"nobody", -1, false}, {"own", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<int32_t> id = ParseHandler::RunAsTemporary(
            ParseHandler::ParseInfo::CreateFromLine(L"SystemLog \"" + NHelper::s2ws(c.text) + L"\""), c.source);
        EXPECT_EQ(id.has_value(), c.runs);
        // Two steps, so that a refused line that had wrongly been queued would show itself before
        // the count.
        host.Steps(2);
        EXPECT_EQ(Shown(host, c.text), c.runs ? 1 : 0) << host.Log();
    }
}

// Both commands are refused by the mode check in an editor host, and the refused lock line must
// leave no lock behind.
TEST(ScriptCallTest, PlayModeOnlyCommandsAreRefusedInTheEditor)
{
    ScriptHost host(ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("var ready = 1\n"));
    host.Step();
    for (const wchar_t* line : {L"unique_script_lock true", L"script_fin_return_to_main"}) {
        host.ClearLog();
        EXPECT_EQ(host.Run(line), CommandResult::failure_play_mode_only);
        EXPECT_EQ(host.LogCount("only works in play mode."), 1) << host.Log();
    }
    EXPECT_FALSE(CParserMgr::GetInstance().unique_script_locked());
}

// An editor has no later step in which a waiting caller could go on. The branch is therefore read
// to its end and taken off the stack before the call returns, and the next line of the caller
// follows in the same read.
TEST(ScriptCallTest, InTheEditorABranchRunsToItsEndWithinTheCall)
{
    ScriptHost host(ScriptHost::Options::ForEditor());
    WriteCalledScripts(host);
    ASSERT_TRUE(host.Start("script sub.txt target5 7\nvar after = 1\n"));
    host.Step();
    // An editor reads the main script itself, as the line being parsed.
    CParserMgr::GetInstance().SetParserIndex(0);
    host.Main()->ReadScript(-1);

    EXPECT_EQ(host.LogCount("[Execute_Script] loading new script:/scripts/sub.txt"), 1) << host.Log();
    EXPECT_EQ(Shown(host, "sub read"), 1) << host.Log();
    EXPECT_EQ(ParserCount(), 1);
    EXPECT_EQ(host.VarText(L"after"), "1");
    EXPECT_EQ(host.Main()->_previous_command_result.getCurVal(), CommandResult::success);
    // Success at the first answer, with no loading result in between, unlike the same line in play
    // mode.
    EXPECT_EQ(host.Run(L"script sub.txt"), CommandResult::success);
    EXPECT_EQ(ParserCount(), 1);
}

// In the main script the command is refused with an error and the script reads on. In the branch
// it ends the script at that line, so the message after it is not shown and the caller continues.
TEST(ScriptCallTest, ScriptFinEndsABranchButNotTheBaseScript)
{
    ScriptHost host;
    host.WriteScript("sub.txt", "bookmark target5 _v1 _v2 _v3\nscript_fin\nSystemLog \"after fin\"\nbookmark end\n");
    ASSERT_TRUE(host.Start("script_fin\nvar main_on = 1\nscript sub.txt\nvar after = 1\n"));
    host.Step();
    EXPECT_EQ(host.LogCount("(error) attempting to script_fin screenspace: 'vn_screenspace_main' base script. "
                            "\nlogical error.....\n("),
              1)
        << host.Log();
    // Set by the line after the refused script_fin, so the main script was not stopped by it.
    EXPECT_EQ(host.VarText(L"main_on"), "1");

    // The variable comes after the branch call, so it also shows that the caller was released by
    // the script_fin.
    ASSERT_TRUE(host.StepUntil([&] { return host.VarText(L"after") == "1"; })) << host.Log();
    EXPECT_EQ(host.LogCount("[Execute_Script] loading new script:/scripts/sub.txt"), 1) << host.Log();
    EXPECT_EQ(Shown(host, "after fin"), 0) << host.Log();
    EXPECT_EQ(host.Top(), host.Main());
}

// Builds a second screenspace whose base is a parallel script, with one more script above it, and
// returns to main from the topmost. If the menu can be passed over, its script ends and only the
// main screenspace is left. If not, the menu is the floor: only the script above it ends and both
// screenspaces stay.
TEST(ScriptCallTest, ReturnToMainEndsEveryScriptAboveTheFloorScreenspace)
{
    struct Case {
        bool menuIgnorable;
        bool menuScriptEnds;
        size_t screenspacesLeft;
    };
    for (const Case& c : {Case{true, true, 1}, Case{false, false, 2}}) {
        SCOPED_TRACE(c.menuIgnorable ? "menu can be passed over" : "menu is the floor");
        ScriptHost host;
        WriteCalledScripts(host);
        ASSERT_TRUE(host.Start("var ready = 1\n"));
        host.Step();
        ASSERT_EQ(host.RunFetched(L"parallel_script sub.txt"), CommandResult::success);
        const int32_t menuScript = host.Top()->unique_id;
        // Pushed onto the stack directly rather than by a command, so that the test chooses both
        // the source script and the flag that lets a return pass over it.
        host.Sys().screenSpaceStack.getCurValMod().push_back(std::make_shared<Screenspace>(
            NType::screenspace, L"menu", Screenspace::Properties{menuScript, c.menuIgnorable}));
        ASSERT_EQ(host.RunFetched(L"parallel_script other.txt", menuScript), CommandResult::success);
        const int32_t above = host.Top()->unique_id;
        // A call that had not started anything would leave the menu's script on top and make the
        // checks below compare it with itself.
        ASSERT_NE(above, menuScript);

        // Run for the script above the menu, so the command also has to end the script that gave
        // it.
        EXPECT_EQ(host.RunFetched(L"script_fin_return_to_main", above), CommandResult::success) << host.Log();
        EXPECT_EQ(host.ById(above)->getParserState(), ParserState::PARSE_SCRIPT_FIN);
        EXPECT_EQ(host.ById(menuScript)->getParserState() == ParserState::PARSE_SCRIPT_FIN, c.menuScriptEnds);
        // The main script is where the return leads to, so it must go on in both cases.
        EXPECT_NE(host.Main()->getParserState(), ParserState::PARSE_SCRIPT_FIN);
        EXPECT_EQ(host.Sys().screenSpaceStack.getCurVal().size(), c.screenspacesLeft);
    }
}

}  // namespace
}  // namespace zav
