// The memory auto-bound command: decimal megabytes into the system variable, with its log line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "CmdHandlerGame.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::CmdHandlerGame;

TEST(ExecuteReleaseUnusedMemoryAutoBoundTest, StoresWholeDecimalMegabytesAndLogsThem)
{
    struct Case {
        const wchar_t* token;
        uint64_t bytes;
        const char* logged;
    };
    const Case cases[] = {
        {L"512", 512000000u, "setting releaseUnusedMemoryAutoBound: 512 mbs"},
        {L"1.5", 1000000u, "setting releaseUnusedMemoryAutoBound: 1 mbs"},
        {L"0", 0u, "setting releaseUnusedMemoryAutoBound: 0 mbs"},
        // Accepted; as an unsigned byte count it is never reached.
        {L"-1", static_cast<uint64_t>(-1000000), "setting releaseUnusedMemoryAutoBound: -1 mbs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logged));
        CmdHandlerGame game;
        CoreHelper::SysVars().releaseUnusedMemoryAutoBound.setCurVal(7);
        Testing::CheckCapture capture;

        // Start-up runs the handler with an empty command word.
        EXPECT_EQ(NCommands::Execute_releaseUnusedMemoryAutoBound(CmdHandlerGame::Line({L"", c.token})),
                  CommandResult::success);

        EXPECT_EQ(CoreHelper::SysVars().releaseUnusedMemoryAutoBound.getCurVal(), c.bytes);
        EXPECT_EQ(capture.Count(c.logged), 1) << capture.Text();
        EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    }
}

TEST(ExecuteReleaseUnusedMemoryAutoBoundTest, ABoundThatIsNoNumberChangesNothing)
{
    for (const wchar_t* token : {L"lots", L"", L"1e3"}) {
        SCOPED_TRACE(std::wstring(token).size());
        CmdHandlerGame game;
        CoreHelper::SysVars().releaseUnusedMemoryAutoBound.setCurVal(7);
        Testing::CheckCapture capture;

        EXPECT_EQ(NCommands::Execute_releaseUnusedMemoryAutoBound(
                      CmdHandlerGame::Line({L"releaseUnusedMemoryAutoBound", token})),
                  CommandResult::error_invalid_input);

        EXPECT_EQ(CoreHelper::SysVars().releaseUnusedMemoryAutoBound.getCurVal(), 7u);
        EXPECT_EQ(capture.Count("setting releaseUnusedMemoryAutoBound"), 0) << capture.Text();
    }
    CmdHandlerGame game;
    EXPECT_EQ(NCommands::Execute_releaseUnusedMemoryAutoBound(CmdHandlerGame::Line({L"releaseUnusedMemoryAutoBound"})),
              CommandResult::error_invalid_input);
}

}  // namespace
}  // namespace zav
