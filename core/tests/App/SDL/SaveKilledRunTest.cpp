// The built player killed at random moments of a loop of quick saves with their pictures: each next
// run starts from what the kill left, loads the slot whole (signed, parsed) and saves on; no slot,
// picture, key or global file is ever found cut.
#include <signal.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "App/SDL/PlayerProcess.h"
#include "Platform/Image/Codec.h"

namespace zav::Testing {
namespace {

// What a cut file makes the player say when it reads it back.
constexpr const char* kCutFileTexts[] = {"load failed", "unreadable", "damaged", "not made by this player",
                                         "could not be written", "cannot be signed"};

TEST(PlayerKilledWhileSaving, EachNextRunLoadsTheSlotWholeAndEveryFileItLeftIsWhole)
{
    PlayerProcess player;
    player.game.Write("Data/Scripts/start.txt", "quickLoad\n"
                                                "bookmark again\n"
                                                "quickSave 32 18\n"
                                                "SystemLog \"saved\"\n"
                                                "wait 1\n"
                                                "jump again\n");
    std::mt19937 random(std::random_device{}());
    // Two saves logged: the second waited for the first one's files, so the slot is on disk.
    const auto twoSaves = [&player] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const std::string log = player.Log();
            const size_t first = log.find("\nsaved");
            if (first != std::string::npos && log.find("\nsaved", first + 1) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // The runs after the first start from what a kill left.
    constexpr int kKills = 4;
    for (int run = 0; run < kKills; ++run) {
        // Somewhere in the saves' writes: each takes a few milliseconds of disk syncs.
        const int afterMs = std::uniform_int_distribution<int>(0, 120)(random);
        SCOPED_TRACE(::testing::Message() << "run " << run << ", killed " << afterMs << " ms after two saves");
        player.game.Remove("debug.txt");
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(twoSaves()) << player.Log() << player.StandardError();
        const std::string log = player.Log();
        if (run > 0) {
            EXPECT_NE(log.find("LOAD COMPLETE"), std::string::npos) << log;
        }
        for (const char* text : kCutFileTexts)
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        player.Signal(SIGKILL);
        ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10)).has_value());
        const std::optional<std::string> picture = player.game.Read("SaveData/saveslot0.png");
        ASSERT_TRUE(picture);
        const std::optional<Image::Image2D> decoded = Image::decode(picture->data(), picture->size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), glm::ivec2(32, 18));
    }
}

}  // namespace
}  // namespace zav::Testing
