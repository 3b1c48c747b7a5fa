// A save and a load on a drawn game (GL fixture, 320 × 180): the whole state and the frame come back
// as they were, and the slot's thumbnail leaves out what noSaveSSRange names.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Platform/Image/PixelStorage.h"
#include "Support/FontGame.h"
#include "Support/GameSnapshot.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::GameSnapshot;

// An 8 × 8 PNG of one colour.
std::string SolidPng(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    constexpr int kSide = 8;
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < kSide * kSide; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    const Image::Image2D image(Image::packedStorage(Image::PixelFormat::RGBA8, kSide), Image::PixelFormat::RGBA8,
                               {kSide, kSide}, std::move(pixels));
    const std::optional<std::vector<std::uint8_t>> png = Image::encodePng(image.view());
    return png ? std::string(png->begin(), png->end()) : std::string();
}

int CountRedPixels(const Image::Image2D& image)
{
    int red = 0;
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            if (p[0] > 200 && p[1] < 60 && p[2] < 60)
                ++red;
        }
    return red;
}

class GameStateMgrRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid()) << gl.error();
        host.emplace();
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        host->WriteFile("Data/Images/room.png", SolidPng(30, 60, 200));
        host->WriteFile("Data/Images/hero.png", SolidPng(250, 20, 20));
        host->WriteFile("Data/Scripts/lines.csv", "eng\none\ntwo\nthree\n");
        ASSERT_TRUE(host->Start("datavar dv = 5\n"
                                "var sv = \"script\"\n"
                                "datavar lst = zeListPushBack(zeListPushBack(zeCreateVarList(0), 1), 2)\n"
                                "bg back room.png\n"
                                "cg hero hero.png 40 40 10\n"
                                "textbox msg 10 120 81 300 50 DejaVuSans.ttf 16\n"
                                "useTextbox msg\n"
                                "macro UC_Pos \"x\"\n"
                                "keyDown a \"SystemLog \\\"a\\\"\"\n"
                                "\"Hello\\w\n"
                                "datavar dv = 6\n"));
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        // The player's entities hold a backlog; the headless host's do not.
        CoreHelper::Entities().pBacklog = std::make_shared<NBacklog>();
        renderers.emplace(CoreMath::Vector2i{320, 180});
        ASSERT_TRUE(renderers->valid());
        host->Core().vsync = false;
        ASSERT_TRUE(host->StepUntil([] { return CObjHelper::getObjWithName(L"msg") != nullptr; })) << host->Log();
        // "Hello" in full before anything is saved.
        ASSERT_TRUE(host->StepUntil([this] {
            host->Step(17.0);
            host->engine.Core().Draw(true);
            const auto box = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
            return box && box->getDisplayedText() == L"Hello";
        })) << host->Log();
        // The last letters fade in over a few more frames.
        for (int frame = 0; frame < 60; ++frame) {
            host->Step(17.0);
            host->engine.Core().Draw(true);
        }
    }

    zav::Test::GlContext gl;
    std::optional<Testing::ScriptHost> host;
    std::optional<Testing::HostRenderers> renderers;
};

TEST_F(GameStateMgrRoundTrip, ALoadBringsBackTheWholeStateAndTheFrame)
{
    CCSVMgr& tables = CCSVMgr::GetInstance();
    tables.SetColumn(L"eng");
    ASSERT_TRUE(tables.loadcsv(NFilepath(L"Scripts/lines.csv"), 0));
    host->Step();
    ASSERT_TRUE(tables.get_next_line(NFilepath(L"Scripts/lines.csv")));
    ASSERT_TRUE(tables.get_next_line(NFilepath(L"Scripts/lines.csv")));
    ASSERT_EQ(host->Run(L"screenSpaceStart sub"), CommandResult::success);
    ASSERT_EQ(host->Run(L"move hero 200 40 1000"), CommandResult::success) << host->Log();
    host->Steps(25, 20.0);
    const GameSnapshot stateA = GameSnapshot::Take(renderers->Frame());
    ASSERT_EQ(host->Run(L"save 1"), CommandResult::success) << host->Log();

    ASSERT_EQ(host->RunAll({L"datavar dv = 9", L"var sv = \"changed\"", L"cg other hero.png 0 0 5"}),
              CommandResult::success);
    host->Steps(60, 20.0);
    host->Main()->readlineno = 1;
    ASSERT_FALSE(GameSnapshot::Same(stateA, GameSnapshot::Take(renderers->Frame())));

    ASSERT_EQ(host->Run(L"load 1"), CommandResult::success) << host->Log();
    // What a game's load event does: drawing and input back on.
    ASSERT_EQ(host->Run(L"allowRender true | inputLock false"), CommandResult::success);
    EXPECT_TRUE(GameSnapshot::Same(stateA, GameSnapshot::Take(renderers->Frame())));
    EXPECT_TRUE(CoreHelper::Entities().pBacklog);
}

TEST_F(GameStateMgrRoundTrip, TheThumbnailLeavesOutWhatNoSaveSSRangeNamesAndTheDocumentKeepsIt)
{
    ASSERT_TRUE(CountRedPixels(renderers->Frame()) > 0);
    ASSERT_EQ(host->Run(L"noSaveSSRange ^hero$"), CommandResult::success);
    ASSERT_EQ(host->Run(L"save 2 64 36"), CommandResult::success) << host->Log();
    const std::optional<std::string> png = host->engine.user.Read("SaveData/saveslot2.png");
    ASSERT_TRUE(png);
    const std::optional<Image::Image2D> thumbnail = Image::decode(png->data(), png->size());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), glm::ivec2(64, 36));
    EXPECT_EQ(CountRedPixels(*thumbnail), 0);
    EXPECT_NE(host->engine.user.Read("SaveData/saveslot2.xml").value_or("").find("name=\"hero\""), std::string::npos);
    // The window shows the whole scene again.
    EXPECT_EQ(host->Core().engineState, EngineState::normal);
    EXPECT_GT(CountRedPixels(renderers->Frame()), 0);

    // The screenshot command writes the back buffer at its size.
    ASSERT_EQ(host->Run(L"screenshot"), CommandResult::success);
    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(host->engine.user.Path() + "/Screenshots"))
        shots.push_back(entry.path().filename().string());
    ASSERT_EQ(shots.size(), 1u);
    // "ss", the local time as yymmdd_HHMMSS, ".png".
    EXPECT_TRUE(std::regex_match(shots[0], std::regex(R"(ss\d{6}_\d{6}\.png)"))) << shots[0];
    const std::optional<std::string> shot = host->engine.user.Read("Screenshots/" + shots[0]);
    ASSERT_TRUE(shot);
    const std::optional<Image::Image2D> picture = Image::decode(shot->data(), shot->size());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), glm::ivec2(320, 180));
}

}  // namespace
}  // namespace zav
