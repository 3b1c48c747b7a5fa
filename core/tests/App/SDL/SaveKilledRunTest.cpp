// The built player killed at random moments of a loop of quick saves with their pictures: each next
// run starts from what the kill left, shows the slot's picture, loads the slot whole (signed, parsed)
// and saves on; no slot, picture, key or global file is ever found cut, and the picture beside the
// document is that save's, or is left out with its warning.
#include <signal.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "App/SDL/PlayerProcess.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Image/Codec.h"

namespace zav::Testing {
namespace {

// What a cut file makes the player say when it reads it back.
constexpr const char* kCutFileTexts[] = {"load failed", "unreadable", "damaged", "not made by this player",
                                         "could not be written", "cannot be signed"};
constexpr const char* kPictureShown = "picture at start: '/SaveData/saveslot0.png'";
constexpr const char* kPictureLeftOut = "picture at start: ''";
constexpr const char* kNotItsPicture = "is not of the save the slot holds; the slot is shown without it";

// The slot as the kill left it: the save's count n and the mark of its picture, from the document.
struct SlotOnDisk {
    int n = -1;
    std::string mark;
};

std::optional<SlotOnDisk> ReadSlot(const TempGameDir& game)
{
    std::optional<std::string> text = game.Read("SaveData/saveslot0.mcdat");
    if (!text)
        return std::nullopt;
    ScrambleBuffer(*text, -1, GetScrambleKey());
    pugi::xml_document doc;
    if (!doc.load_buffer(text->data(), text->size()))
        return std::nullopt;
    SlotOnDisk slot;
    slot.mark = doc.child("Info").attribute("picture").value();
    for (const pugi::xml_node& var : doc.child("SysVars").child("Variables").children("vnvar"))
        if (std::string(var.attribute("name").value()) == "n")
            slot.n = var.child("value").attribute("number").as_int(-1);
    return slot;
}

TEST(PlayerKilledWhileSaving, EachNextRunLoadsTheSlotWholeAndShowsOnlyItsOwnPicture)
{
    PlayerProcess player;
    // Each save's picture is one pixel wider than the last (round a cycle of 32): a picture shows
    // which save made it.
    player.game.Write("Data/Scripts/start.txt", "datavar n = 0\n"
                                                "var shown = zeSaveImagePath(0)\n"
                                                "SystemLog \"picture at start: '{{shown}}'\"\n"
                                                "quickLoad\n"
                                                "bookmark again\n"
                                                "datavar n = n + 1\n"
                                                "quickSave {{16 + (n % 32)}} 18\n"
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
    // What the next run must say of the picture the last kill left.
    const char* expected = kPictureLeftOut;
    bool warned = false;
    // A save that names no picture would leave every one out, each with its warning.
    int belonging = 0;
    constexpr int kKills = 6;
    for (int run = 0; run < kKills; ++run) {
        // Somewhere in the saves' writes: each takes a few milliseconds of disk syncs.
        const int afterMs = std::uniform_int_distribution<int>(0, 120)(random);
        SCOPED_TRACE(::testing::Message() << "run " << run << ", killed " << afterMs << " ms after two saves");
        player.game.Remove("debug.txt");
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(twoSaves()) << player.Log() << player.StandardError();
        const std::string log = player.Log();
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
        EXPECT_EQ(log.find(kNotItsPicture) != std::string::npos, warned) << log;
        if (run > 0) {
            EXPECT_NE(log.find("LOAD COMPLETE"), std::string::npos) << log;
        }
        for (const char* text : kCutFileTexts)
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        player.Signal(SIGKILL);
        ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10)).has_value());

        const std::optional<SlotOnDisk> slot = ReadSlot(player.game);
        ASSERT_TRUE(slot);
        ASSERT_GE(slot->n, 1);
        const std::optional<std::string> png = player.game.Read("SaveData/saveslot0.png");
        ASSERT_TRUE(png);
        const std::optional<Image::Image2D> decoded = Image::decode(png->data(), png->size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size().y, 18);
        const bool belongs = slot->mark == NHelper::ws2s(CGameStateMgr::PictureMark(*png));
        // A picture its document names is that save's; any other is left out next run, with its warning.
        if (belongs) {
            EXPECT_EQ(decoded->size().x, 16 + slot->n % 32) << "save " << slot->n;
        }
        expected = belongs ? kPictureShown : kPictureLeftOut;
        warned = !belongs;
        belonging += belongs ? 1 : 0;
    }
    EXPECT_GT(belonging, 0) << "no kill left a picture its document names";
}

}  // namespace
}  // namespace zav::Testing
