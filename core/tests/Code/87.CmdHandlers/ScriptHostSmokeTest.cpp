// The script test host runs a real script: its first step reads the main script, a wait holds it.
#include <gtest/gtest.h>

#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

TEST(ScriptHost, RunsTheMainScriptStepByStep)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("releaseUnusedMemoryAutoBound 5\nreleaseUnusedMemoryAutoBound 6\n"));
    EXPECT_EQ(host.LogCount("setting releaseUnusedMemoryAutoBound"), 0);
    host.Step();
    EXPECT_EQ(host.LogCount("setting releaseUnusedMemoryAutoBound: 5 mbs"), 1);
    EXPECT_EQ(host.LogCount("setting releaseUnusedMemoryAutoBound: 6 mbs"), 1);
    EXPECT_EQ(host.Sys().releaseUnusedMemoryAutoBound.getCurVal(), 6000000u);
    ASSERT_NE(host.Main(), nullptr);
    EXPECT_EQ(host.Run(L"releaseUnusedMemoryAutoBound 7"), CommandResult::success);
    EXPECT_EQ(host.Sys().releaseUnusedMemoryAutoBound.getCurVal(), 7000000u);
}

}  // namespace
}  // namespace zav
