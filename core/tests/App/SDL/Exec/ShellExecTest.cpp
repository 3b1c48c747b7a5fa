// The window loop ends when the engine is over: a program of its own, since it closes the engine.
#include <gtest/gtest.h>

#include "App/SDL/App.h"
#include "App/SDL/ShellTest.h"
#include "Code/00.Core/CoreHelper.h"
#include "Support/LogCapture.h"

namespace zav::Testing {
namespace {

using ShellExecTest = ShellTest;

TEST_F(ShellExecTest, ExecReturnsZeroOnceTheEngineIsOver)
{
    LogCapture log;
    CoreHelper::CoreVars().gameover = true;
    MarkClosed();
    EXPECT_EQ(Shell().exec(), 0);
    EXPECT_EQ(log.Count("CloseEngine"), 1);
    EXPECT_TRUE(Shell().isExitRequested());
}

}  // namespace
}  // namespace zav::Testing
