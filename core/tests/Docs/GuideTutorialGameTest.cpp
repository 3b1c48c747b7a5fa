// The game the tutorial tells a new author to write, played as the player plays it and looked at:
// the room, the character in front of it and the first line of text, which a click reads on to the
// second.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "DocCatalogue.h"
#include "GuideFiles.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/FontGame.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"

namespace zav::Docs {
namespace {

namespace fs = std::filesystem;


// RGBA of a pixel counted from the top-left; read-back frames keep the bottom row first.
glm::ivec4 Pixel(const Image::Image2D& image, int x, int y, bool bottomUp)
{
    const std::uint8_t* p = image.pixel(x, bottomUp ? image.size().y - 1 - y : y);
    return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
}

void ExpectNear(const glm::ivec4& actual, const glm::ivec4& expected)
{
    for (int i = 0; i != 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 6) << "channel " << i;
}

TEST(GuideTutorialGame, ShowsARoomACharacterAndALineThatAClickReadsOn)
{
    const fs::path sample = fs::path(ZAVREN_SAMPLE_GAME_DIR);
    const std::vector<std::string> scripts =
        WholeScriptExamples(ReadFileBytes(fs::path(ZAVREN_SOURCE_DIR) / "docs/tutorial.md"));
    ASSERT_EQ(scripts.size(), 1u) << "the tutorial's own game is its one whole script";

    Testing::ScriptHost::Options options;
    options.appType = 1;
    Testing::ScriptHost host(options);
    // What the tutorial's folder holds: the sample's pictures and its font.
    for (const char* file : {"Data/Images/room.png", "Data/Images/hero.png"})
        host.WriteFile(file, ReadFileBytes(sample / file));
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    ASSERT_TRUE(host.Start(scripts.front()));
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    const Testing::HostRenderers renderers({1280, 720});
    ASSERT_TRUE(renderers.valid());

    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"msg") != nullptr; })) << host.Log();
    const auto msg = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
    ASSERT_TRUE(msg);
    const std::wstring first = L"Hello. This is my game.";
    for (int i = 0; i < 800 && (msg->getDisplayedText() != first || msg->getTextCurrentlyFlowing()); ++i) {
        host.Step(10.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers.Frame();
    }
    ASSERT_EQ(msg->getDisplayedText(), first) << host.Log();

    const auto decode = [](const std::string& bytes) {
        return Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    const auto room = decode(ReadFileBytes(sample / "Data/Images/room.png"));
    const auto hero = decode(ReadFileBytes(sample / "Data/Images/hero.png"));
    ASSERT_TRUE(room && hero);
    const Image::Image2D frame = renderers.Frame();
    // The room fills the picture; the character's centre lies 64 px into it from (576, 296).
    const int roomX = 100 * room->size().x / 1280, roomY = 100 * room->size().y / 720;
    ExpectNear(Pixel(frame, 100, 100, true), Pixel(*room, roomX, roomY, true));
    ExpectNear(Pixel(frame, 576 + hero->size().x / 2, 296 + hero->size().y / 2, true),
               Pixel(*hero, hero->size().x / 2, hero->size().y / 2, true));
    // The line's letters are light pixels at the box's top left.
    int light = 0;
    for (int y = 520; y != 580; ++y)
        for (int x = 40; x != 400; ++x) {
            const glm::ivec4 p = Pixel(frame, x, y, true);
            light += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    EXPECT_GT(light, 50);

    // The line waits for the reader; a left click reads on to the second line.
    host.Steps(20);
    EXPECT_EQ(msg->getDisplayedText(), first);
    CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", TriggerKeyState::down);
    host.Steps(2);
    CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", TriggerKeyState::up);
    const std::wstring second = L"And this is its second line.";
    for (int i = 0; i < 800 && msg->getDisplayedText() != second; ++i) {
        host.Step(10.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers.Frame();
    }
    EXPECT_EQ(msg->getDisplayedText(), second) << host.Log();
    EXPECT_EQ(host.Log().find("(error)"), std::string::npos) << host.Log();
}

}  // namespace
}  // namespace zav::Docs
