// The built player ends by itself when its script says endGame.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "App/SDL/PlayerProcess.h"

namespace zav::Testing {
namespace {

TEST(PlayerEndGame, TheScriptEndsThePlayerWithExitCodeZero)
{
    PlayerProcess player;
    player.game.Write("Data/Scripts/start.txt", "var a = 1\n"
                                                "var a += 2\n"
                                                "if (a == 3) SystemLog \"a is {{a}}\" else SystemLog \"bad\"\n"
                                                "endGame\n"
                                                "SystemLog \"read after the end\"\n");
    ASSERT_TRUE(player.Start());

    // No signal is sent: the player must end on its own.
    const std::optional<int> code = player.WaitExit(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "still running after 30 s\n" << player.Log();
    EXPECT_EQ(*code, 0) << player.StandardError();

    const std::string log = player.Log();
    std::size_t from = 0;
    for (const std::string text : {"a is 3", "[ExecuteEndGame] APPLICATION MODE) endGame.", "CloseEngine"}) {
        const std::size_t at = log.find(text, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: '" << text << "'\nlog:\n" << log;
        from = at + text.size();
    }
    // As logged lines; the stack listing after "a is 3" quotes the whole if line.
    EXPECT_EQ(log.find("\nbad\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nread after the end\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace zav::Testing
