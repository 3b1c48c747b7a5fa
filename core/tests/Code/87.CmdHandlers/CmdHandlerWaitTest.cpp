// Waiting, reading on and Lua, played through real scripts in the script host. Comment blocks are
// the line runner's (LineRunnerTest).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Colour.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/89.Misc/Helper.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Names = std::unordered_set<std::wstring>;

bool Has(Testing::ScriptHost& host, const wchar_t* var) { return host.VarText(var) != "<missing>"; }

// ---- wait ----

struct WaitCase {
    const char* line;
    CommandResult result;
    // The state the line leaves; empty when the script reads on past it.
    std::optional<ParserState> state;
    const char* logged;
    Names awaited = {};
    double total_ms = 0;
};

TEST(CmdHandlerWait, EachFormSetsItsWaitOrReadsOn)
{
    const WaitCase cases[] = {
        {"wait 500", CommandResult::success, ParserState::WAIT_TIME, "wait for: wait 500", {}, 500},
        {"wait 1.9", CommandResult::success, ParserState::WAIT_TIME, "wait for: wait 1.9", {}, 1},
        {"wait +20", CommandResult::success, ParserState::WAIT_TIME, "wait for: wait +20", {}, 20},
        {"wait -5", CommandResult::success, std::nullopt, "wait for: wait -5"},
        {"wait 1.5.2", CommandResult::error_invalid_input, std::nullopt, "invalid tokens: wait 1.5.2"},
        {"wait tween_finish a, b, c", CommandResult::success, ParserState::WAIT_TWEEN_FINISH, "wait for:",
         {L"a", L"b", L"c"}},
        {"wait tween_finish a b", CommandResult::success, ParserState::WAIT_TWEEN_FINISH, "wait for:", {L"a"}},
        {"wait animation_finish sprite", CommandResult::success, ParserState::WAIT_ANIMATION_FINISH, "wait for:",
         {L"sprite"}},
        {"wait obj_destroy x y", CommandResult::success, ParserState::WAIT_OBJECT_DESTRUCTION, "wait for:", {L"x"}},
        {"wait buttonSelect", CommandResult::error_invalid_input, std::nullopt, "invalid tokens: wait buttonSelect"},
        {"wait buttonSelect choice", CommandResult::success, ParserState::WAIT_BTNSEL, "wait for:"},
        {"wait msgboxSelect", CommandResult::success, ParserState::WAIT_MSGBOXSEL, "wait for:"},
        {"wait movieFin", CommandResult::success, std::nullopt, "wait for: wait movieFin"},
        {"wait movieFin userCanEnd", CommandResult::success, std::nullopt, "wait for: wait movieFin userCanEnd"},
        {"wait textDisplayFin", CommandResult::error_invalid_input, std::nullopt, "(error) no textbox exists"},
        {"wait textInputFin", CommandResult::success, ParserState::WAIT_TEXTINPUT, "wait for: wait textInputFin"},
        {"wait preventContinueRead", CommandResult::success, ParserState::WAIT_PREVENTCONTINUEREAD, "wait for:"},
        {"wait stateUpdate", CommandResult::success, ParserState::WAIT_STATE_UPDATE, "wait for:"},
        {"wait", CommandResult::success, ParserState::PARSE_FIN, nullptr},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.line);
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start(std::string(c.line) + "\nvar after = 1\n"));
        host.Step();
        Parser& main = *host.Main();
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        } else {
            EXPECT_EQ(host.LogCount("wait for:"), 0);
        }
        if (!c.state) {
            EXPECT_TRUE(Has(host, L"after"));
            EXPECT_EQ(host.Run(NHelper::s2ws(c.line)), c.result);
            continue;
        }
        EXPECT_FALSE(Has(host, L"after"));
        EXPECT_EQ(main._previous_command_result.getCurVal(), c.result);
        EXPECT_EQ(main._ParserState, *c.state);
        EXPECT_EQ(main._wait_obj_names.getCurVal(), c.awaited);
        if (*c.state == ParserState::WAIT_TIME) {
            EXPECT_EQ(main._script_delay_ms_total, c.total_ms);
        }
        if (*c.state == ParserState::WAIT_BTNSEL) {
            EXPECT_EQ(main.wait_btn_prefix.getCurVal(), L"choice");
        }
    }
}

// The wait begins in the step that reads its line; the steps after it add their time, and the step
// that reaches it reads on.
TEST(CmdHandlerWait, ATimedWaitEndsInTheStepThatReachesItsTimeOrAtOnceWhileSkipping)
{
    enum class Skip { no, fromTheStart, onceWaiting };
    struct Case {
        const char* name;
        const char* wait;
        double stepMs;
        Skip skip;
        // Steps after the first until the line after the wait is read; 0 when there is no wait.
        int steps;
        // The end's log entry; none when there is no wait.
        const char* logged;
    };
    const Case cases[] = {
        {"500 ms in steps of 2 ms", "wait 500", 2.0, Skip::no, 250,
         "[Parser:Continue] WAIT TIME COMPLETE. duration:500ms (actual:500ms)"},
        {"300 ms in steps of 100 ms", "wait 300", 100.0, Skip::no, 3,
         "[Parser:Continue] WAIT TIME COMPLETE. duration:300ms (actual:300ms)"},
        {"0 ms: the next step", "wait 0", 16.0, Skip::no, 1,
         "[Parser:Continue] WAIT TIME COMPLETE. duration:0ms (actual:16ms)"},
        {"skipping from before the wait: it still begins, and ends in the next step", "wait 300", 100.0,
         Skip::fromTheStart, 1, "[Parser:Continue] WAIT TIME COMPLETE. duration:300ms (actual:100ms)"},
        {"skipping once waiting ends it in the next step", "wait 500", 2.0, Skip::onceWaiting, 1,
         "[Parser:Continue] WAIT TIME COMPLETE. duration:500ms (actual:2ms)"},
        {"a negative time is no wait", "wait -5", 2.0, Skip::no, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start(std::string(c.wait) + "\nvar after = 1\n"));
        // Skipping that runs on into lines not read before.
        const auto skip = [&host] {
            host.Sys().sysTextSkipMethod = 0;
            host.Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysTextSkipOn",
                                                                   VNVar(true, VNVarRange::SYSTEM));
            host.Sys().sysTextReadMethod = TextReadMethod::read_skip;
        };
        if (c.skip == Skip::fromTheStart)
            skip();
        host.Step(c.stepMs);
        Parser& main = *host.Main();
        if (c.steps == 0) {
            EXPECT_TRUE(Has(host, L"after"));
            EXPECT_EQ(host.LogCount("WAIT TIME COMPLETE"), 0) << host.Log();
            continue;
        }
        ASSERT_EQ(main._ParserState, ParserState::WAIT_TIME);
        if (c.skip == Skip::onceWaiting)
            skip();
        host.Steps(c.steps - 1, c.stepMs);
        EXPECT_EQ(main._ParserState, ParserState::WAIT_TIME);
        EXPECT_FALSE(Has(host, L"after"));
        host.Step(c.stepMs);
        EXPECT_TRUE(Has(host, L"after"));
        EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        EXPECT_EQ(main._script_delay_ms_total, 0);
        EXPECT_EQ(main._script_delay_ms_passed, 0);
    }
}

TEST(CmdHandlerWait, AButtonWaitIsOnlyForTheBaseScriptOfTheScreenSpace)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    host.Step();
    const std::shared_ptr<Parser> side = Parser::CreateWithContent(L"side", L"", ScriptType::MAIN_STACK_SCRIPT);
    ASSERT_TRUE(CParserMgr::GetInstance().PushParser(side));

    ParseInfo info = ParseInfo::CreateFromLine(L"wait buttonSelect g");
    info.source_parser_unique_id = side->unique_id;
    EXPECT_EQ(NCommands::Execute_wait(info), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) button clicks only affect screenspace base stack script: (id: 0)"), 1)
        << host.Log();
    EXPECT_NE(side->_ParserState, ParserState::WAIT_BTNSEL);
    EXPECT_EQ(side->wait_btn_prefix.getCurVal(), L"");
}

TEST(CmdHandlerWait, OutsidePlayModeAWaitReportsSuccessAndTheScriptReadsOn)
{
    Testing::ScriptHost host(Testing::ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("wait 500\nwait\nvar after = 1\n"));
    ASSERT_TRUE(host.Main()->ReadScript(-1));
    EXPECT_TRUE(Has(host, L"after"));
    const ParserState atEnd = host.Main()->_ParserState;
    for (const wchar_t* line : {L"wait 500", L"wait", L"wait textInputFin"}) {
        EXPECT_EQ(host.Run(line), CommandResult::success);
        EXPECT_EQ(host.Main()->_ParserState, atEnd);
    }
}

// ---- continueRead ----

struct ContinueCase {
    ParserState before;
    ParserState after;
    // "continueRead var k = 1" runs its command only when it let the script read on.
    bool ranCommand;
    const char* logged;
};

TEST(CmdHandlerContinueRead, ReleasesTheTopScriptFromItsClickWaitAndThenRunsItsCommand)
{
    const ContinueCase cases[] = {
        {ParserState::PARSE_FIN, ParserState::PARSE_CONT, true,
         "Execute_continueRead::TRIGGER READSCRIPT (parser idx: 0)"},
        {ParserState::WAIT_MOVIEFIN_FREE, ParserState::PARSE_CONT, false, "UpdateKeyboard::END MOVIE"},
        {ParserState::WAIT_PREVENTCONTINUEREAD, ParserState::WAIT_PREVENTCONTINUEREAD, false, nullptr},
        {ParserState::WAIT_TIME, ParserState::WAIT_TIME, false, nullptr},
    };
    for (const ContinueCase& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(ParserStateToString(c.before)));
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("wait\nvar after = 1\n"));
        host.Step();
        host.Main()->_ParserState = c.before;
        host.Main()->_script_delay_ms_total = 100000;
        host.ClearLog();

        EXPECT_EQ(host.Run(L"continueRead var k = 1"), CommandResult::success);
        EXPECT_EQ(host.Main()->_ParserState, c.after);
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
        EXPECT_EQ(host.LogCount("TRIGGER READSCRIPT"), c.before == ParserState::PARSE_FIN ? 1 : 0);
        host.Step();
        EXPECT_EQ(Has(host, L"k"), c.ranCommand);
        EXPECT_EQ(Has(host, L"after"), c.after == ParserState::PARSE_CONT);
    }
}

TEST(CmdHandlerContinueRead, RestoresNormalReadingWhenAskedTo)
{
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restoreReadOnContinue on" : "restoreReadOnContinue off");
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("wait\n"));
        host.Step();
        host.Sys().restoreReadOnContinue.setCurVal(restore);
        host.Sys().sysTextReadMethod = TextReadMethod::read_continue;
        host.Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysTextAutoOn", VNVar(true, VNVarRange::SYSTEM));

        EXPECT_EQ(host.Run(L"continueRead"), CommandResult::success);
        EXPECT_EQ(host.Sys().sysTextReadMethod,
                  restore ? TextReadMethod::normal : TextReadMethod::read_continue);
        EXPECT_EQ(host.UserVar(L"vn_sysTextAutoOn")->GetBool(), !restore);
        EXPECT_FALSE(host.UserVar(L"vn_sysTextSkipOn")->GetBool());
    }
}

TEST(CmdHandlerContinueRead, VoicesCutAfterTheTextAreFadedOutOnReadingOn)
{
    for (const VoicePlayMethod method : {VoicePlayMethod::cut_after_text, VoicePlayMethod::continue_after_text}) {
        SCOPED_TRACE(NHelper::ws2s(to_string(method)));
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("wait\n"));
        host.Step();
        host.Sys().sysVoicePlayConfig.setCurVal({method, 300});

        EXPECT_EQ(host.Run(L"continueRead"), CommandResult::success);
        int queued = 0;
        for (const ParseInfo_temporary& temporary : CParserMgr::GetInstance().GetTemporaries())
            queued += temporary.line == L"fadeout .*_auto_destroyed_voice 300" ? 1 : 0;
        EXPECT_EQ(queued, method == VoicePlayMethod::cut_after_text ? 1 : 0);
    }
}

TEST(CmdHandlerContinueRead, WorksInPlayModeOnly)
{
    Testing::ScriptHost host(Testing::ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("// nothing\n"));
    EXPECT_EQ(host.Run(L"continueRead"), CommandResult::failure_play_mode_only);
    EXPECT_EQ(host.Run(L"textReadNormal"), CommandResult::failure_play_mode_only);
}

struct TextareaCase {
    const char* name;
    bool box;
    std::optional<float> alpha;
    bool backlogShowing;
    bool readsOn;
};

TEST(CmdHandlerContinueRead, ATransparentTextBoxHoldsTheScriptUnlessTheBacklogShows)
{
    const TextareaCase cases[] = {
        {"no text area", false, std::nullopt, false, true},
        {"a box without a colour", true, std::nullopt, false, true},
        {"an opaque box", true, 255.0f, false, true},
        {"a transparent box", true, 0.0f, false, false},
        {"a transparent box behind the backlog", true, 0.0f, true, true},
    };
    for (const TextareaCase& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("wait\nvar after = 1\n"));
        host.Step();
        if (c.box) {
            auto box = std::make_shared<NTextbox>(NType::textbox, L"box");
            if (c.alpha)
                box->GetState(NStateGetMethod::GET).AddComponent<CColour>().SetAlpha(*c.alpha);
            ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(box));
            host.Sys().curUseTextboxName.setCurVal(L"box");
        }
        host.Sys().backlog_showing.setCurVal(c.backlogShowing);

        EXPECT_EQ(host.Run(L"continueRead"),
                  c.readsOn ? CommandResult::success : CommandResult::failure_no_error);
        EXPECT_EQ(host.LogCount("(Execute_ContinueGame) main-textbox:'box' currently transparent. preventing continue"),
                  c.readsOn ? 0 : 1)
            << host.Log();
        host.Step();
        EXPECT_EQ(Has(host, L"after"), c.readsOn);
    }
}

// ---- lua ----

struct LuaCase {
    const char* line;
    CommandResult result;
    // Whether the script waited for the Lua run until the end of its step.
    bool held;
    // Whether the parser went into the Lua wait at all.
    bool waited;
    const char* logged;
};

TEST(CmdHandlerLua, TheSyncFormHoldsTheScriptUntilItsLuaRunHasEnded)
{
    const LuaCase cases[] = {
        {"lua x = 1", CommandResult::success, false, false, "Execute_lua: x = 1"},
        {".lua x = 1", CommandResult::success, true, true, "Execute_lua: x = 1"},
        {"lua this is not lua", CommandResult::failure_error_handled, false, false,
         "(error) lua: the code is not valid: [string \"this is not lua\"]:1: syntax error near 'is'\n"},
        {".lua this is not lua", CommandResult::failure_error_handled, false, true,
         "(error) lua: the code is not valid: [string \"this is not lua\"]:1:"},
        {".lua hello.lua", CommandResult::success, true, true, "Execute_lua: hello.lua"},
        {".lua bad.lua", CommandResult::failure_error_handled, false, true, "(error) lua: the code is not valid: bad.lua:2: unexpected symbol near <eof>\n"},
        {".lua notes.txt", CommandResult::error_invalid_input, false, false,
         "(error) Command: lua error. invalid tokens: lua notes.txt"},
        {"lua missing.lua", CommandResult::failure_error_handled, false, false,
         "(error) failed to load: '/scripts/missing.lua'"},
    };
    for (const LuaCase& c : cases) {
        SCOPED_TRACE(c.line);
        Testing::ScriptHost host;
        host.WriteScript("hello.lua", "greeting = 'hello'\n-- the last line is a comment");
        host.WriteScript("bad.lua", "greeting = \n");
        host.WriteScript("notes.txt", "var notes = 1\n");
        // The lua line is the last: a script that read on has reached its end within the step.
        ASSERT_TRUE(host.Start(std::string(c.line) + "\n"));
        host.Step();
        Parser& main = *host.Main();
        EXPECT_EQ(main._previous_command_result.getCurVal(), c.result);
        EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        EXPECT_EQ(host.LogCount("to new state: WAIT_EXTERNAL_SCRIPT_FINISH"), c.waited ? 1 : 0);
        EXPECT_NE(main._ParserState, ParserState::WAIT_EXTERNAL_SCRIPT_FINISH);
        EXPECT_EQ(main._eof_flag, !c.held);
        host.Step();
        EXPECT_TRUE(main._eof_flag);
    }
}

TEST(CmdHandlerLua, GlobalsLastPastAFailedRunAndQuotedTextIsEvaluated)
{
    Testing::ScriptHost host;
    host.WriteScript("hello.lua", "greeting = 'hello'\n");
    ASSERT_TRUE(host.Start("var n = 5\nlua hello.lua\n"));
    host.Step();
    EXPECT_EQ(host.Run(L"lua assert(greeting == 'hello')"), CommandResult::success);
    EXPECT_EQ(host.Run(L"lua v = \"n is {{n}}\""), CommandResult::success);
    EXPECT_EQ(host.Run(L"lua assert(v == 'n is 5')"), CommandResult::success);
    // An escaped quote reaches Lua escaped, so the string holds a quote instead of ending there.
    EXPECT_EQ(host.Run(L"lua q = \"say \\\"hi\\\" {{n}}\""), CommandResult::success);
    EXPECT_EQ(host.Run(L"lua assert(q == 'say \"hi\" 5')"), CommandResult::success);
    EXPECT_EQ(host.Run(L"lua assert(v == 'elsewise')"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) lua: [string \"assert(v == 'elsewise')\"]:1: assertion failed!\n"), 1)
        << host.Log();
    // The failed run changed nothing of the globals before.
    EXPECT_EQ(host.Run(L"lua assert(v == 'n is 5' and greeting == 'hello')"), CommandResult::success);
}

}  // namespace
}  // namespace zav
