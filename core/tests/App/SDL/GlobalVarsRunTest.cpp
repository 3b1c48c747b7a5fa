// What one run of the built player leaves for the next: the GLOBAL variables in the global data and
// the SYSTEM variables in the settings file, both written when the engine closes.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "App/SDL/PlayerProcess.h"

namespace zav::Testing {
namespace {

TEST(PlayerGlobalVars, ASecondRunInTheSameFolderReadsWhatTheFirstLeft)
{
    PlayerProcess player;
    player.game.Write("Data/Scripts/start.txt", "globalvar g = 5\n"
                                                "systemvar vn_sysTextSpeed = 42\n"
                                                "endGame\n");
    ASSERT_TRUE(player.Start());
    std::optional<int> code = player.WaitExit(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "first run still running after 30 s\n" << player.Log();
    ASSERT_EQ(*code, 0) << player.StandardError();

    player.game.Write("Data/Scripts/start.txt", "SystemLog \"g is {{g}}\"\n"
                                                "SystemLog \"speed is {{vn_sysTextSpeed}}\"\n"
                                                "endGame\n");
    ASSERT_TRUE(player.Start());
    code = player.WaitExit(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "second run still running after 30 s\n" << player.Log();
    EXPECT_EQ(*code, 0) << player.StandardError();
    const std::string log = player.Log();
    EXPECT_NE(log.find("\ng is 5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nspeed is 42"), std::string::npos) << log;
}

}  // namespace
}  // namespace zav::Testing
