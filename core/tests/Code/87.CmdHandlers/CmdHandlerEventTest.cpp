// The event, stateLoop and state commands: what event registers and how the player's close request
// runs it, and what stateLoop and state refuse (the loop's own running is its object's tests,
// 80.Obj/System).
#include <gtest/gtest.h>

#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ScriptHost;

std::wstring Registered(ScriptHost& host, const std::wstring& name, int32_t type)
{
    const SysVars::Events& events = host.Sys().events.getCurVal();
    const auto byName = events.find(name);
    if (byName == events.end())
        return L"<none>";
    const auto byType = byName->second.find(type);
    return byType == byName->second.end() ? L"<none>" : byType->second;
}

TEST(CmdHandlerEvent, TheCommandIsStoredUnderTheEventsNameOneQuotedLineUnquotedAndAfterOnlyMakesType1)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("// lines come from the test\n"));
    host.Step();
    CCommandMgr::GetInstance().Commands().load->AddCommandToken(L"laden");
    struct Case {
        const wchar_t* line;
        const wchar_t* name;
        int32_t type;
        const wchar_t* stored;
    };
    const Case cases[] = {
        {L"event close_signal after SystemLog \"one\"", L"close_signal", 1, L"SystemLog \"one\""},
        {L"event close_signal after SystemLog \"two\"", L"close_signal", 1, L"SystemLog \"two\""},
        {L"event close_signal before SystemLog \"zero\"", L"close_signal", 0, L"SystemLog \"zero\""},
        {L"event laden after SystemLog \"loaded\"", L"load", 1, L"SystemLog \"loaded\""},
        {L"event rollback after SystemLog \"back\"", L"rollback", 1, L"SystemLog \"back\""},
        {L"event own after \"SystemLog {{x}}\"", L"own", 1, L"SystemLog {{x}}"},
        {L"event load after \"allowRender true | inputLock false\"", L"load", 1, L"allowRender true | inputLock false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        ASSERT_EQ(host.Run(c.line), CommandResult::success);
        EXPECT_EQ(Registered(host, c.name, c.type), c.stored);
    }
    EXPECT_EQ(Registered(host, L"close_signal", 1), L"SystemLog \"two\"") << "replaced, not added";
    EXPECT_EQ(Registered(host, L"laden", 1), L"<none>");
}

TEST(CmdHandlerEvent, InThePlayerACloseRequestRunsTheType1LineAndTheGameGoesOn)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("// lines come from the test\n"));
    host.Step();
    host.Core().app_type = 1;
    ASSERT_EQ(host.Run(L"temp_globalvar x = 5"), CommandResult::success);

    // Type 0 is kept but never raised: the request ends the game.
    ASSERT_EQ(host.Run(L"event close_signal later SystemLog \"bye {{x}}\""), CommandResult::success);
    CVNLayerMgr::GetInstance().PushEvent(1);
    host.Step();
    EXPECT_TRUE(host.Core().gameover.load());
    host.Core().gameover = false;

    ASSERT_EQ(host.Run(L"event close_signal after SystemLog \"bye {{x}}\""), CommandResult::success);
    ASSERT_EQ(host.Run(L"temp_globalvar x = 7"), CommandResult::success);
    host.ClearLog();
    CVNLayerMgr::GetInstance().PushEvent(1);
    host.Step();
    host.Step();
    EXPECT_FALSE(host.Core().gameover.load());
    EXPECT_GE(host.LogCount("bye 7"), 1) << "evaluated when it runs";
    EXPECT_EQ(host.LogCount("bye 5"), 0);
    host.Core().app_type = 3;
}

TEST(CmdHandlerStateLoop, AMissingParentATakenNameOrAMissingBookmarkIsRefusedAndStateNeedsALoop)
{
    ScriptHost host;
    host.WriteScript("loop.txt", "bookmark st_idle who\nwait stateUpdate\n");
    ASSERT_TRUE(host.Start("// lines come from the test\n"));
    host.Step();
    for (const wchar_t* line : {L"empty hero 0 0 1", L"empty bare 0 0 1", L"empty odd 0 0 1", L"empty odd_loop 0 0 1"})
        ASSERT_EQ(host.Run(line), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"stateLoop hero Scripts/loop.txt st_ idle"), CommandResult::success);

    struct Case {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    const Case cases[] = {
        {L"stateLoop hero Scripts/loop.txt st_ idle", CommandResult::failure_error_handled,
         "cannot overwrite existing state_loop: 'hero_loop'"},
        {L"stateLoop ghost Scripts/loop.txt st_ idle", CommandResult::failure_error_handled,
         "parent: 'ghost' does not exist"},
        {L"stateLoop bare Scripts/loop.txt st_ run", CommandResult::failure_error_handled,
         "bookmark: 'st_run' does not exist in: 'Scripts/loop.txt'"},
        {L"stateLoop bare Scripts/loop.txt st_", CommandResult::failure_error_handled,
         "bookmark: 'st_' does not exist in: 'Scripts/loop.txt'"},
        {L"stateLoop odd Scripts/loop.txt st_ idle", CommandResult::failure_error_handled, nullptr},
        {L"state bare idle", CommandResult::failure_no_error, nullptr},
        {L"state ghost idle", CommandResult::failure_no_error, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(c.line), c.result);
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
    }
    EXPECT_FALSE(CObjHelper::getObjWithName(L"bare_loop"));
    host.Steps(5, 20);
    EXPECT_TRUE(CParserMgr::GetInstance().GetParserWithCustomId_Optional(L"hero"));
    EXPECT_FALSE(CParserMgr::GetInstance().GetParserWithCustomId_Optional(L"bare"));
    EXPECT_EQ(CObjHelper::getObjWithName(L"odd_loop")->getNType(), NType::empty);
}

}  // namespace
}  // namespace zav
