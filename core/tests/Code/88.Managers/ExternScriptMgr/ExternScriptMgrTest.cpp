// The Lua manager: one state whose globals last until a run fails, the failure report and the fresh
// state after it, files under "Scripts/", and the completion call that releases a waiting script.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/89.Misc/Helper.h"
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

TEST(ExternScriptMgr, AFailedRunIsReportedAndStartsAFreshState)
{
    const FailureCase cases[] = {
        {L"this is not lua", L"",
         "(error) (CExternScriptMgr::Load) \nscript: 'this is not lua'\nis not valid.\nerror: '"},
        // Only the name is quoted when there is one; a raised table is still shown as text.
        {L"error({})", L"table.lua", "script: 'table.lua'\nis not valid.\nerror: 'table: "},
        {L"error()", L"", "error: 'nil'\n[WARNING: will restart lua VM]"},
        {L"zeSignalExternalParseComplete()", L"", "input error'"},
        {L"zeSignalExternalParseComplete(true)", L"", "input error'"},
        {L"zeSignalExternalParseComplete(0, 1)", L"", "input error'"},
        {L"zeCmd(true, false)", L"", "input error'"},
        {L"zeCmd(false)", L"", "input error'"},
        {L"zeLog({})", L"", "input error'"},
        {L"zeLog('a', 'b')", L"", "input error'"},
        {L"zeSetVar('x')", L"", "input error'"},
        // Raised while making the error's text: once aborted the player.
        {L"error(setmetatable({}, {__tostring = function() error('y') end}))", L"text.lua",
         "script: 'text.lua'\nis not valid.\nerror: '(error object is a table value)'"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.text));
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("// nothing\n"));
        ASSERT_TRUE(Lua().Load(-1, L"kept = 1"));
        EXPECT_FALSE(Lua().Load(-1, c.text, c.name));
        EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        EXPECT_EQ(host.LogCount("[WARNING: will restart lua VM]"), 1);
        EXPECT_TRUE(Lua().Load(-1, L"assert(kept == nil)"));
    }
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
    EXPECT_EQ(host.LogCount("input error'"), 1) << host.Log();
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
    EXPECT_EQ(host.LogCount("error: '[string \"error('inner')\"]:1: inner'"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("after is 1"), 1) << host.Log();
    EXPECT_TRUE(Lua().Load(-1, L"assert(after == nil)"));

    ASSERT_TRUE(Lua().Load(-1, L"function nest() depth = depth + 1 if depth < 20 then zeCmd('lua nest()') end end"));
    host.ClearLog();
    EXPECT_TRUE(Lua().Load(-1, L"depth = 0 nest() zeLog('deepest ' .. depth)"));
    EXPECT_EQ(host.LogCount("(error) lua: runs nested deeper than 8; refused"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("deepest 8"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("will restart lua VM"), 0);
    // A refused run is no failure: the state stays, and the script reads on.
    EXPECT_TRUE(Lua().Load(-1, L"assert(depth == 8)"));
    EXPECT_EQ(host.Run(L"lua zeLog('reads on')"), CommandResult::success);
}

TEST(ExternScriptMgr, RunawayRunsAreStoppedAndTheNextRunsInAFreshState)
{
    using namespace std::chrono_literals;
    const struct {
        const wchar_t* text;
        std::chrono::milliseconds time;
        size_t bytes;
        const char* logged;
    } rows[] = {
        {L"while true do end", 50ms, CExternScriptMgr::kDefaultMemoryBytes, "lua run stopped: longer than 0.05 s"},
        {L"local function f() return f() end f()", 50ms, CExternScriptMgr::kDefaultMemoryBytes,
         "lua run stopped: longer than 0.05 s"},
        {L"coroutine.wrap(function() while true do end end)()", 50ms, CExternScriptMgr::kDefaultMemoryBytes,
         "lua run stopped: longer than 0.05 s"},
        {L"local t = {} while true do t[#t + 1] = 1 end", CExternScriptMgr::kDefaultRunTime, 4 << 20,
         "not enough memory"},
        {L"local s = string.rep('x', 1 << 30)", CExternScriptMgr::kDefaultRunTime, 4 << 20,
         "string.rep: a result of 1073741824 bytes is more than Lua's memory holds; refused"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("// nothing\n"));
        Lua().SetRunLimitsForTests(row.time, row.bytes);
        ASSERT_TRUE(Lua().Load(-1, L"kept = 1"));
        EXPECT_FALSE(Lua().Load(-1, row.text));
        EXPECT_EQ(host.LogCount(row.logged), 1) << host.Log();
        EXPECT_EQ(host.LogCount("[WARNING: will restart lua VM]"), 1);
        EXPECT_EQ(host.Run(L"lua assert(kept == nil)"), CommandResult::success);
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
