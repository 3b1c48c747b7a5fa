// The "zeSystem::" queries, on a headless engine whose scripts run the commands they follow.
#include <string>

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "ScriptFunctionCases.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {
namespace {

using Calc::TokenType;

TEST(SystemFunctionsTest, EachAnswersWhatTheEngineHoldsAtTheCall)
{
    // The expression tests keep their manager for the whole program; the host makes its own.
    if (CVarParserMgr::Exists())
        CVarParserMgr::Destroy();
    ScriptHost host;
    ASSERT_TRUE(host.Start("var ready = 1\n"));
    host.Step();

    ExpectCases({
        {L"zeSystem::InputType()", kInt, L"0"},
        {L"zeSystem::WindowMode()", kInt, L"1"},
        {L"zeSystem::ViewportSize()", TokenType::LIST, L"[0, 0]"},
        // The recording shell's fixed scaled size, width first.
        {L"zeSystem::WindowSize()", TokenType::LIST, L"[1280, 720]"},
        {L"zeSystem::IsFixedWindowSize()", kFalse, L"false"},
        {L"zeSystem::IsRunForever()", kFalse, L"false"},
        {L"zeSystem::IsDesktop()", kTrue, L"true"},
        {L"zeSystem::IsPausingLowerScripts()", kFalse, L"false"},
        {L"zeSystem::WindowSize(1)", kInvalid, L"invalid"},
        {L"zeSystem::IsDesktop(0)", kInvalid, L"invalid"},
    });

    // What "screen 2" stores in the player, and a render size set by the shell.
    host.Core().window_mode = 2;
    host.Core().viewport_size = CoreMath::Vector2i(640, 480);
    host.Shell().windowSizeScaled = CoreMath::Vector2i(1024, 576);
    ExpectCases({
        {L"zeSystem::WindowMode()", kInt, L"2"},
        {L"zeSystem::ViewportSize()", TokenType::LIST, L"[640, 480]"},
        {L"zeSystem::WindowSize()", TokenType::LIST, L"[1024, 576]"},
    });

    ASSERT_EQ(host.Run(L"pauseLowerScripts true"), CommandResult::success);
    ExpectCases({{L"zeSystem::IsPausingLowerScripts()", kTrue, L"true"}});
    ASSERT_EQ(host.Run(L"pauseLowerScripts false"), CommandResult::success);
    ExpectCases({{L"zeSystem::IsPausingLowerScripts()", kFalse, L"false"}});
}

}  // namespace
}  // namespace zav::Testing
