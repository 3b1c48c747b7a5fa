// The Lua manager: one state whose globals last until a run fails, the failure report and the fresh
// state after it, files under "Scripts/", and the completion call that releases a waiting script.
#include <gtest/gtest.h>

#include <string>

#include "Code/00.Core/Core.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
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
        // Raised while collecting after the run, or while making the error's text: once aborted the player.
        {L"setmetatable({}, {__gc = function() error('x') end})", L"gc.lua", "error in __gc metamethod"},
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
    EXPECT_EQ(host.LogCount("(error) [CExternScriptMgr::LoadFile] FAILED! script: /scripts/missing.lua"), 1)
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

    // The call follows a line break, so a trailing comment cannot swallow it.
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
    // The appended call makes a closing return a statement in the middle: the source no longer compiles.
    main._ParserState = ParserState::WAIT_EXTERNAL_SCRIPT_FINISH;
    EXPECT_FALSE(Lua().Load(0, L"return 1"));
    EXPECT_EQ(host.LogCount("script: 'return 1;\nzeSignalExternalParseComplete(0);'"), 1) << host.Log();
    EXPECT_EQ(main._ParserState, ParserState::WAIT_EXTERNAL_SCRIPT_FINISH);
}

}  // namespace
}  // namespace zav
