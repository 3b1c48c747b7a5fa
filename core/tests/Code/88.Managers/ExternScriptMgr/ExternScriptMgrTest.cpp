// The Lua manager: one state whose globals last until a run fails, the failure report and the fresh
// state after it, files under "Scripts/", and the completion call that releases a waiting script.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/89.Misc/Helper.h"
#include "Support/RecordingApp.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

CExternScriptMgr& Lua() { return CExternScriptMgr::GetInstance(); }

TEST(ExternScriptMgr, GlobalsLastFromRunToRun)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    EXPECT_TRUE(Lua().Load(-1, L"kept = 1"));
    EXPECT_TRUE(Lua().Load(-1, L"assert(kept == 1)"));
    EXPECT_EQ(host.LogCount("Lua memory used:"), 2);
}

struct FailureCase {
    const wchar_t* text;
    const wchar_t* name;
    const char* logged;
};

// One line naming the chunk and Lua's reason; "is not valid" only for a syntax error. The globals
// stay: a failed run leaves Lua as it was.
TEST(ExternScriptMgr, AFailedRunIsOneLineAndKeepsTheState)
{
    const FailureCase cases[] = {
        {L"this is not lua", L"", "(error) lua: the code is not valid: [string \"this is not lua\"]:1: syntax error"},
        {L"x = 1\n\nlocal y = nil + x", L"broken.lua",
         "(error) lua: broken.lua:3: attempt to perform arithmetic on a nil value\n"},
        {L"x = 1\nif then", L"broken.lua", "(error) lua: the code is not valid: broken.lua:2: unexpected symbol"},
        // A raised table is still shown as text; a text with line breaks stays one line.
        {L"error({})", L"table.lua", "(error) lua: table: "},
        {L"error('first\\nsecond', 0)", L"", "(error) lua: first\\nsecond\n"},
        {L"error()", L"", "(error) lua: nil\n"},
        {L"zeSignalExternalParseComplete()", L"", "input error\n"},
        {L"zeSignalExternalParseComplete(true)", L"", "input error\n"},
        {L"zeSignalExternalParseComplete(0, 1)", L"", "input error\n"},
        {L"zeCmd(true, false)", L"", "input error\n"},
        {L"zeCmd(false)", L"", "input error\n"},
        {L"zeLog({})", L"", "input error\n"},
        {L"zeLog('a', 'b')", L"", "input error\n"},
        {L"zeSetVar('x')", L"", "input error\n"},
        // Raised from C inside a library call.
        {L"table.concat({{}})", L"", "invalid value (table) at index 1 in table for 'concat'"},
        {L"string.rep()", L"", "bad argument #1 to 'rep'"},
        // Raised while making the error's text: once aborted the player.
        {L"error(setmetatable({}, {__tostring = function() error('y') end}))", L"text.lua",
         "(error) lua: (error object is a table value)\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.text));
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("// nothing\n"));
        ASSERT_TRUE(Lua().Load(-1, L"kept = 1 function greet() return 'hello' end"));
        host.ClearLog();
        EXPECT_FALSE(Lua().Load(-1, c.text, c.name));
        EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
        EXPECT_EQ(host.LogCount("is not valid"), std::string_view(c.logged).find("is not valid") != std::string_view::npos);
        EXPECT_EQ(host.LogCount("started again"), 0) << host.Log();
        EXPECT_TRUE(Lua().Load(-1, L"assert(kept == 1 and greet() == 'hello')")) << host.Log();
    }
}

// A file's messages name it and its line, not its first line.
TEST(ExternScriptMgr, AFailedFileIsNamedByItsNameAndLine)
{
    Testing::ScriptHost host;
    host.WriteScript("broken.lua", "local a = 1\nlocal b\nlocal c = a + b\n");
    host.WriteScript("invalid.lua", "local a = 1\nlocal = 2\n");
    ASSERT_TRUE(host.Start("// nothing\n"));
    host.Step();
    ASSERT_EQ(host.Run(L"lua function greet() zeLog('greeted') end"), CommandResult::success);
    host.ClearLog();
    EXPECT_FALSE(Lua().LoadFile(L"\"broken.lua\""));
    EXPECT_EQ(host.LogCount("(error) lua: broken.lua:3: attempt to perform arithmetic on a nil value (local 'b')\n"),
              1)
        << host.Log();
    EXPECT_FALSE(Lua().LoadFile(L"invalid.lua"));
    EXPECT_EQ(host.LogCount("(error) lua: the code is not valid: invalid.lua:2: <name> expected near '='\n"), 1)
        << host.Log();
    EXPECT_EQ(host.LogCount("(error)"), 2) << host.Log();
    EXPECT_EQ(host.LogCount("local a"), 0) << host.Log();
    EXPECT_EQ(host.Run(L"lua greet()"), CommandResult::success);
    EXPECT_EQ(host.LogCount("greeted"), 1) << host.Log();
}

// A function defined before an error runs after it, from a line and from a timer that calls it.
TEST(ExternScriptMgr, FunctionsDefinedBeforeAnErrorRunAfterIt)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    host.Step();
    ASSERT_EQ(host.Run(L"lua function greet() zeLog('hello from ' .. 'greet') end"), CommandResult::success);
    EXPECT_EQ(host.Run(L"lua local t = nil; zeLog(t.x)"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.Run(L"lua this is not lua"), CommandResult::failure_error_handled);
    ASSERT_EQ(host.Run(L"lua greet()"), CommandResult::success);
    EXPECT_EQ(host.LogCount("hello from greet"), 1) << host.Log();

    // The timer's call fails once; every later tick calls the same function again.
    ASSERT_EQ(host.Run(L"lua ticks = 0 function tick() ticks = ticks + 1 if ticks == 2 then error('tick ' .. 'two') end end"),
              CommandResult::success);
    ASSERT_EQ(host.Run(L"timer clock 10 repeat lua tick()"), CommandResult::success);
    EXPECT_TRUE(host.StepUntil(
        [&host] { return Lua().Load(-1, L"if ticks >= 5 then zeLog('five ' .. 'ticks') end") && host.LogCount("five ticks") > 0; },
        5.0))
        << host.Log();
    EXPECT_EQ(host.LogCount("tick two"), 1) << host.Log();
}

TEST(ExternScriptMgr, FilesAreReadUnderScripts)
{
    Testing::ScriptHost host;
    host.WriteScript("hello.lua", "greeting = 'hello'\n");
    ASSERT_TRUE(host.Start("// nothing\n"));
    ASSERT_TRUE(Lua().Load(-1, L"kept = 1"));

    EXPECT_FALSE(Lua().LoadFile(L"missing.lua"));
    EXPECT_EQ(host.LogCount("(error) failed to load: '/scripts/missing.lua'"), 1)
        << host.Log();
    // A missing file is no failed run: the state stays.
    EXPECT_TRUE(Lua().LoadFile(L"\"hello.lua\""));
    EXPECT_TRUE(Lua().Load(-1, L"assert(kept == 1 and greeting == 'hello')"));
}

TEST(ExternScriptMgr, TheCompletionCallReleasesTheWaitingScriptFromTheEventQueueInPlayMode)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    host.Step();
    Parser& main = *host.Main();
    main._ParserState = ParserState::WAIT_EXTERNAL_SCRIPT_FINISH;

    // A trailing comment ends nothing but the script.
    ASSERT_TRUE(Lua().Load(0, L"x = 1 -- the end"));
    EXPECT_EQ(main._ParserState, ParserState::WAIT_EXTERNAL_SCRIPT_FINISH);
    const auto& queue = CoreMgr::GetInstance().get_eventFunctionQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().function.kind, EventFunctionKind::persistent);
    EXPECT_EQ(queue.front().function.id, L"lua: ZeSignalExternalParseComplete(0);");
    host.Step();
    EXPECT_NE(main._ParserState, ParserState::WAIT_EXTERNAL_SCRIPT_FINISH);

    // Nothing is queued for a script that does not wait, or for no script.
    EXPECT_TRUE(Lua().Load(0, L"x = 2"));
    EXPECT_TRUE(Lua().Load(-1, L"zeSignalExternalParseComplete(-1)"));
    EXPECT_TRUE(queue.empty());
}

TEST(ExternScriptMgr, OutsidePlayModeTheCompletionCallReleasesAtOnce)
{
    Testing::ScriptHost::Options options;
    options.playMode = false;
    Testing::ScriptHost host(options);
    host.WriteScript("hello.lua", "greeting = 'hello'\n");
    ASSERT_TRUE(host.Start("// nothing\n"));
    Parser& main = *host.Main();
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "file" : "text");
        main._ParserState = ParserState::WAIT_EXTERNAL_SCRIPT_FINISH;
        EXPECT_TRUE(file ? Lua().LoadFile(L"hello.lua", 0) : Lua().Load(0, L"x = 1"));
        EXPECT_EQ(main._ParserState, ParserState::PARSE_CONT);
    }
}

TEST(ExternScriptMgr, LuaLinesShareTheStateAndLogThroughTheEngine)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    host.Step();
    ASSERT_EQ(host.Run(L"lua x = 5"), CommandResult::success);
    ASSERT_EQ(host.Run(L"lua zeLog('x is ' .. tostring(x))"), CommandResult::success);
    EXPECT_EQ(host.LogCount("x is 5"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("Lua memory used:"), 2);
}

// A script's text is one log line that cannot pass for one of the engine's own.
TEST(ExternScriptMgr, ZeLogWritesOneLineThatCannotPassForTheEngines)
{
    const struct {
        const wchar_t* text;
        const char* line;
    } rows[] = {
        {L"zeLog('plain text, tab\\tand all')", "plain text, tab\tand all"},
        {L"zeLog('a\\n(error) forged')", "a\\n(error) forged"},
        {L"zeLog('(error) forged')", "lua: (error) forged"},
        {L"zeLog('(warning) forged')", "lua: (warning) forged"},
        {L"zeLog('<<extern>> forged')", "lua: <<extern>> forged"},
        {L"zeLog('over\\r(error) forged')", "over\\r(error) forged"},
        {L"zeLog('clear \\27[2J and \\0 nul')", "clear \\x1b[2J and \\x00 nul"},
    };
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        host.ClearLog();
        EXPECT_TRUE(Lua().Load(-1, row.text));
        std::string log(1, '\n');
        log += host.Log();
        EXPECT_NE(log.find(std::string("\n") + row.line + "\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("\n(error) "), std::string::npos) << log;
        EXPECT_EQ(log.find("\n(warning) "), std::string::npos) << log;
    }
}

// In play mode the command lines run at the end of the parser pass, and the waiting script reads on
// from the event queue after them.
TEST(ExternScriptMgr, AWaitingScriptGoesOnOnceItsQueuedCommandsHaveRun)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    host.Step();
    Parser& main = *host.Main();
    main._ParserState = ParserState::WAIT_EXTERNAL_SCRIPT_FINISH;
    ASSERT_TRUE(Lua().Load(0, L"zeCmd('var a = 3')"));
    EXPECT_EQ(main._ParserState, ParserState::WAIT_EXTERNAL_SCRIPT_FINISH);
    host.Step();
    EXPECT_EQ(main._ParserState, ParserState::PARSE_CONT);
    EXPECT_EQ(host.VarText(L"a"), "3");

    // A Lua command line is not a script line: it cannot wait, and the Lua goes on.
    ASSERT_TRUE(Lua().Load(-1, L"zeCmd('.var b = 1') zeLog('went on')"));
    host.Step();
    EXPECT_EQ(host.LogCount("sync command cannot be from non-script source"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("went on"), 1);
    EXPECT_EQ(host.VarText(L"b"), "<missing>");
}

TEST(ExternScriptMgr, SystemErrorAndFilesFromLua)
{
    for (const bool playMode : {true, false}) {
        SCOPED_TRACE(playMode ? "play mode" : "editor");
        Testing::ScriptHost::Options options;
        options.playMode = playMode;
        Testing::ScriptHost host(options);
        host.WriteScript("init.lua", "x = 1\n");
        host.WriteFile("settings_copy.xml", "<Settings/>");
        ASSERT_TRUE(host.Start("// nothing\n"));
        ASSERT_TRUE(Lua().Load(-1, L"zeSystemError('boom') zeSystemMessage('hello')"));
        EXPECT_EQ(host.LogCount("(error) [Lua error]\nboom"), playMode ? 1 : 0) << host.Log();
        // The box holds the message alone: the script's stack says nothing to the player.
        std::vector<std::string> infos;
        for (const Testing::RecordingApp::Box& box : host.Shell().Boxes())
            if (box.kind == Testing::RecordingApp::BoxKind::info)
                infos.push_back(box.text);
        EXPECT_EQ(infos, playMode ? std::vector<std::string>{"hello"} : std::vector<std::string>{}) << host.Log();

        ASSERT_TRUE(Lua().Load(-1, L"assert(zeFileExists('Scripts/init.lua') == true)"));
        for (const wchar_t* absent : {L"init.lua", L"../settings_copy.xml", L"Scripts/none.lua"})
            EXPECT_TRUE(Lua().Load(-1, fmt::format(L"assert(zeFileExists('{}') == false)", absent))) << host.Log();
    }
}

TEST(ExternScriptMgr, VariablesReadAsTheirDebugTextAndSettersRunOneCommand)
{
    Testing::ScriptHost host(Testing::ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("// nothing\n"));
    ASSERT_EQ(host.RunAll({L"var s = \"abc\"", L"var n = 5", L"var f = 1.5",
                           L"var l = zeListPushBack(zeCreateVarList(0), 1)"}),
              CommandResult::success);
    const struct {
        const wchar_t* name;
        const char* text;
    } rows[] = {{L"s", "abc"}, {L"n", "5"}, {L"f", "1.500000"}, {L"l", "l"}, {L"nobody", "undefined"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.name));
        EXPECT_TRUE(Lua().Load(-1, fmt::format(L"assert(zeGetVar('{}') == '{}')", row.name, NHelper::s2ws(row.text))))
            << host.Log();
    }
    EXPECT_EQ(host.LogCount("[getVariableValue] value:'nobody' DOES NOT EXIST."), 1);

    ASSERT_TRUE(Lua().Load(-1, L"zeSetGlobalVar('g', 5) zeSetDataVar('d', 6) zeSetVar('v', '\"seven\"')"));
    ASSERT_TRUE(host.UserVar(L"g"));
    EXPECT_EQ(host.UserVar(L"g")->range, VNVarRange::GLOBAL);
    ASSERT_TRUE(host.UserVar(L"d"));
    EXPECT_EQ(host.UserVar(L"d")->range, VNVarRange::DATA);
    EXPECT_EQ(host.VarText(L"v"), "seven");

    // A value that would add a second command runs nothing at all.
    host.ClearLog();
    EXPECT_FALSE(Lua().Load(-1, L"zeSetVar('x', '1 | endGame')"));
    EXPECT_EQ(host.LogCount("input error\n"), 1) << host.Log();
    EXPECT_EQ(host.VarText(L"x"), "<missing>");
    EXPECT_EQ(host.LogCount("[ExecuteEndGame]"), 0);
    EXPECT_FALSE(host.Core().gameover.load());
}

// Outside play mode a Lua line that zeCmd runs starts a run inside the running one.
TEST(ExternScriptMgr, AFailedNestedRunLetsTheOuterOneFinishBeforeTheStateIsReplaced)
{
    Testing::ScriptHost host(Testing::ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("// nothing\n"));
    EXPECT_TRUE(Lua().Load(-1, L"zeCmd(\"lua error('inner')\") after = 1 zeLog('after is ' .. tostring(after))"));
    EXPECT_EQ(host.LogCount("(error) lua: [string \"error('inner')\"]:1: inner\n"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("after is 1"), 1) << host.Log();
    EXPECT_TRUE(Lua().Load(-1, L"assert(after == 1)"));
    // A nested run out of memory: the state is replaced once the outer run is done.
    Lua().SetRunLimitsForTests(CExternScriptMgr::kDefaultRunTime, 4 << 20);
    EXPECT_TRUE(Lua().Load(-1, L"zeCmd('lua local t = {} while true do t[#t + 1] = 1 end') later = 1 "
                               L"zeLog('later is ' .. tostring(later))"));
    EXPECT_EQ(host.LogCount("later is 1"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("Lua is started again"), 1) << host.Log();
    EXPECT_TRUE(Lua().Load(-1, L"assert(after == nil and later == nil)"));
    Lua().SetRunLimitsForTests(CExternScriptMgr::kDefaultRunTime, CExternScriptMgr::kDefaultMemoryBytes);

    ASSERT_TRUE(Lua().Load(-1, L"function nest() depth = depth + 1 if depth < 20 then zeCmd('lua nest()') end end"));
    host.ClearLog();
    EXPECT_TRUE(Lua().Load(-1, L"depth = 0 nest() zeLog('deepest ' .. depth)"));
    EXPECT_EQ(host.LogCount("(error) lua: runs nested deeper than 8; refused"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("deepest 8"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("Lua is started again"), 0);
    // A refused run is no failure: the state stays, and the script reads on.
    EXPECT_TRUE(Lua().Load(-1, L"assert(depth == 8)"));
    EXPECT_EQ(host.Run(L"lua zeLog('reads on')"), CommandResult::success);
}

// A runaway run is stopped; its state is kept where it is whole (a stop between instructions, an
// error a library raises), and replaced, saying so, where it cannot be trusted.
TEST(ExternScriptMgr, RunawayRunsAreStoppedAndOnlyAnUntrustedStateIsReplaced)
{
    using namespace std::chrono_literals;
    constexpr size_t kMemory = CExternScriptMgr::kDefaultMemoryBytes;
    constexpr long kSteps = CExternScriptMgr::kDefaultPatternSteps;
    constexpr const char* kRestart = "; Lua is started again, with none of its globals: a state ";
    const struct {
        const wchar_t* text;
        std::chrono::milliseconds time;
        size_t bytes;
        long steps;
        const char* logged;
        bool restarts;
    } rows[] = {
        {L"while true do end", 50ms, kMemory, kSteps, "(error) lua run stopped: longer than 0.05 s\n", false},
        {L"local function f() return f() end f()", 50ms, kMemory, kSteps,
         "(error) lua run stopped: longer than 0.05 s\n", false},
        {L"coroutine.wrap(function() while true do end end)()", 50ms, kMemory, kSteps,
         "(error) lua run stopped: longer than 0.05 s\n", false},
        {L"local t = {} while true do t[#t + 1] = 1 end", CExternScriptMgr::kDefaultRunTime, 4 << 20, kSteps,
         "(error) lua: not enough memory; Lua is started again, with none of its globals: a state out of memory "
         "cannot be trusted\n",
         true},
        {L"local s = string.rep('x', 1 << 30)", CExternScriptMgr::kDefaultRunTime, 4 << 20, kSteps,
         "string.rep: a result of 1073741824 bytes is more than Lua's memory holds; refused\n", false},
        // The bound ends a pattern match in the middle of its work.
        {L"string.find(string.rep('a', 5000), string.rep('a*', 30) .. 'b')", 50ms, kMemory, 1L << 60,
         "(error) lua run stopped: longer than 0.05 s; Lua is started again, with none of its globals: a state "
         "stopped inside a library call cannot be trusted\n",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("// nothing\n"));
        Lua().SetRunLimitsForTests(row.time, row.bytes, row.steps);
        ASSERT_TRUE(Lua().Load(-1, L"kept = 1"));
        EXPECT_FALSE(Lua().Load(-1, row.text));
        EXPECT_EQ(host.LogCount(row.logged), 1) << host.Log();
        EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
        EXPECT_EQ(host.LogCount(kRestart), row.restarts ? 1 : 0) << host.Log();
        EXPECT_EQ(host.Run(row.restarts ? L"lua assert(kept == nil)" : L"lua assert(kept == 1)"),
                  CommandResult::success)
            << host.Log();
    }
}

// A precompiled chunk is never run: Lua does not check one, and a crafted one corrupts memory.
TEST(ExternScriptMgr, OnlyTextIsCompiled)
{
    Testing::ScriptHost host;
    host.WriteScript("ok.lua", "return 3\n");
    ASSERT_TRUE(host.Start("// nothing\n"));
    const wchar_t* const runs[] = {
        L"assert(load(string.dump(function() end)) == nil)",
        L"assert(load(string.dump(function() end), 'x', 'b') == nil)",
        L"assert(load('return 1')() == 1)",
        L"assert(load('return y', 'c', 't', {y = 2})() == 2)",
        L"local f = io.open(dumped, 'wb') f:write(string.dump(function() end)) f:close()\n"
        L"assert(loadfile(dumped) == nil) assert(loadfile(dumped, 'b') == nil)\n"
        L"assert(not pcall(dofile, dumped)) os.remove(dumped)",
    };
    ASSERT_TRUE(Lua().Load(-1, L"dumped = os.tmpname()"));
    for (const wchar_t* text : runs)
        EXPECT_TRUE(Lua().Load(-1, text)) << NHelper::ws2s(text) << host.Log();
    // The same for the engine's own runs.
    EXPECT_FALSE(Lua().Load(-1, L"\x1bLua"));
}

}  // namespace
}  // namespace zav
