// The screen command: where the window size comes from, what it stores and which shell mode it applies.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "CmdHandlerGame.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::CmdHandlerGame;

// The one mode change the shell is expected to receive. Its mode number is the shell's own and
// differs from the script's: script modes 0, 1, 2 and 4 become shell modes 4, 1, 3 and 3.
struct Applied {
    int shellMode;
    int width;
    int height;
};

TEST(ExecuteScreenTest, TakesTheSizeFromTheLineTheSavedSizeOrTheRenderSize)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> tokens;
        const char* gameSettings;
        // Stored as "vn_sysWindowMode", "vn_win_width", "vn_win_height".
        const wchar_t* storedMode;
        int width;
        int height;
        // Empty when the shell must not be called, although the mode and size are still stored as
        // settings.
        std::optional<Applied> applied;
    };
    const char* saved = "vn_win_width=\"800\" vn_win_height=\"600\"";
    // A size is taken or dropped as a pair. With "0 720" on the line and 800x600 saved, the result
    // is 800x600, not 800x720. In the same way a saved width of -3 discards the saved height of
    // 600, and the render size 320x180 is used.
    const Case cases[] = {
        {"size on the line", {L"screen", L"1", L"1280", L"720"}, saved, L"1", 1280, 720, Applied{1, 1280, 720}},
        {"saved size", {L"screen", L"1"}, saved, L"1", 800, 600, Applied{1, 800, 600}},
        {"render size", {L"screen", L"1"}, "", L"1", 320, 180, Applied{1, 320, 180}},
        {"a zero side ignores the line", {L"screen", L"1", L"0", L"720"}, saved, L"1", 800, 600, Applied{1, 800, 600}},
        {"a negative side counts as zero", {L"screen", L"1", L"-5", L"720"}, "", L"1", 320, 180,
         Applied{1, 320, 180}},
        {"a side that is no number", {L"screen", L"1", L"1280", L"tall"}, "", L"1", 320, 180, Applied{1, 320, 180}},
        {"a negative saved side", {L"screen", L"1"}, "vn_win_width=\"-3\" vn_win_height=\"600\"", L"1", 320, 180,
         Applied{1, 320, 180}},
        {"mode 0 covers the desktop", {L"screen", L"0"}, "", L"0", 320, 180, Applied{4, 320, 180}},
        {"mode 2", {L"screen", L"2", L"640", L"480"}, "", L"2", 640, 480, Applied{3, 640, 480}},
        {"mode 4", {L"screen", L"4"}, "", L"4", 320, 180, Applied{3, 320, 180}},
        {"mode 7 is stored, not applied", {L"screen", L"7"}, "", L"7", 320, 180, std::nullopt},
        {"mode 256 applies its low byte", {L"screen", L"256"}, "", L"256", 320, 180, Applied{4, 320, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmdHandlerGame game("Width=\"320\" Height=\"180\"", c.gameSettings);
        // No row leads to window mode 9, so finding 9 afterwards proves the handler did not write
        // it, and any other value that it did.
        CoreHelper::CoreVars().window_mode = 9;
        Testing::CheckCapture capture;

        EXPECT_EQ(NCommands::Execute_screen(CmdHandlerGame::Line(c.tokens)), CommandResult::success);

        EXPECT_EQ(capture.Checks(), 0) << capture.Text();
        EXPECT_EQ(CmdHandlerGame::GameSetting(L"vn_sysWindowMode"), c.storedMode);
        EXPECT_EQ(CmdHandlerGame::GameSetting(L"vn_win_width"), std::to_wstring(c.width));
        EXPECT_EQ(CmdHandlerGame::GameSetting(L"vn_win_height"), std::to_wstring(c.height));
        if (c.applied) {
            // Exactly one call is required, and the check is fatal because the next lines read the
            // first entry.
            ASSERT_EQ(game.app.screenModes.size(), 1u);
            EXPECT_EQ(game.app.screenModes[0].first, c.applied->shellMode);
            EXPECT_EQ(game.app.screenModes[0].second, CoreMath::Vector2i(c.applied->width, c.applied->height));
            EXPECT_EQ(CoreHelper::CoreVars().window_size, CoreMath::Vector2i(c.width, c.height));
            // The setting keeps the full text while the window mode keeps one byte: for "256" the
            // setting is "256" and the mode is 256 & 0xFF = 0, which is why that row applies shell
            // mode 4 like mode 0.
            EXPECT_EQ(CoreHelper::CoreVars().window_mode, std::stoi(c.storedMode) & 0xFF);
        } else {
            EXPECT_TRUE(game.app.screenModes.empty());
            EXPECT_EQ(CoreHelper::CoreVars().window_mode, 9);
        }
    }
}

TEST(ExecuteScreenTest, WithoutAnySizeItLogsTheErrorAndChangesNothing)
{
    // A render size with a side of 0 or less cannot size a window either.
    for (const char* settings : {"Width=\"0\" Height=\"180\"", "Width=\"320\" Height=\"-180\"", ""}) {
        SCOPED_TRACE(settings);
        CmdHandlerGame game(settings);
        Testing::CheckCapture capture;

        EXPECT_EQ(NCommands::Execute_screen(CmdHandlerGame::Line({L"screen", L"1"})),
                  CommandResult::failure_error_handled);

        // Zero, negative and absent sizes end in the same message, so a height of -180 is also
        // reported under the wording "== 0".
        EXPECT_EQ(capture.Count("settings: Width == 0 || Height == 0"), 1) << capture.Text();
        // The mode itself was valid, but it must not be stored when no size can be found, or the
        // settings would name a mode that was not applied.
        EXPECT_EQ(CmdHandlerGame::GameSetting(L"vn_sysWindowMode"), L"");
        EXPECT_TRUE(game.app.screenModes.empty());
    }
}

TEST(ExecuteScreenTest, RefusesAModeThatIsNoNumberAndHostsOtherThanThePlayer)
{
    {
        CmdHandlerGame game("Width=\"320\" Height=\"180\"");
        EXPECT_EQ(NCommands::Execute_screen(CmdHandlerGame::Line({L"screen", L"full"})),
                  CommandResult::error_invalid_input);
        EXPECT_TRUE(game.app.screenModes.empty());
    }
    {
        // The last argument makes this game a host other than the player. The same line and render
        // size succeed in the first test, so the host alone causes the refusal, and it comes
        // before anything is stored.
        CmdHandlerGame game("Width=\"320\" Height=\"180\"", "", 2);
        EXPECT_EQ(NCommands::Execute_screen(CmdHandlerGame::Line({L"screen", L"1"})),
                  CommandResult::failure_app_mode_only);
        EXPECT_EQ(CmdHandlerGame::GameSetting(L"vn_sysWindowMode"), L"");
        EXPECT_TRUE(game.app.screenModes.empty());
    }
}

}  // namespace
}  // namespace zav
