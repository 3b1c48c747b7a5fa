// The sample game's opening scene: its room and character, generated into the repository, played
// through its first script on a GL context and read back from the composed picture while the
// character fades in and after; then its speaker's name and first line; then its choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <glm/vec4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/FontGame.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"
#include "SampleGameHost.h"

namespace zav {
namespace {

using Testing::CountLightPixels;
using Testing::ImagePixel;
using Testing::ReadSampleFile;
using Testing::StartSampleGame;

void ExpectColourNear(const glm::ivec4& actual, const glm::ivec4& expected)
{
    for (int i = 0; i != 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 4) << "channel " << i;
}

TEST(SampleGameScene, TheCharacterFadesInInFrontOfTheRoom)
{
    // As the player runs it; the engine game holds the GL context.
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    ASSERT_TRUE(StartSampleGame(host));

    const Testing::HostRenderers renderers({1280, 720});
    ASSERT_TRUE(renderers.valid());

    const auto decode = [](const std::string& bytes) {
        return Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    const auto room = decode(ReadSampleFile("Data/Images/room.png"));
    const auto hero = decode(ReadSampleFile("Data/Images/hero.png"));
    ASSERT_TRUE(room && hero);
    // The character's centre lands on the centre of the picture; the room is stretched four times.
    const glm::ivec4 heroCentre = ImagePixel(*hero, 64, 64, true);
    const glm::ivec4 roomCentre = ImagePixel(*room, 160, 90, true);

    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"hero") != nullptr; }));
    const std::shared_ptr<NObj> heroObj = CObjHelper::getObjWithName(L"hero");
    const auto fadeRun = [&heroObj]() -> double {
        const auto tween = heroObj->GetAbstractState().GetComponent<CTweenCtrl>().GetTweenOfType(TweenType::Colour);
        return tween ? tween->passed_ms : -1.0;
    };
    // The fade runs on the engine's clock alone: steps of 10 ms, no waiting.
    const auto stepWhile = [&host](const std::function<bool()>& going) {
        for (int i = 0; i < 1000 && going(); ++i)
            host.Step(10.0);
        return !going();
    };
    // As the player the fade may start a step after the character appears.
    ASSERT_TRUE(host.StepUntil([&fadeRun] { return fadeRun() >= 0.0; }));
    ASSERT_TRUE(stepWhile([&] { return fadeRun() < 250.0; }));

    // Halfway the picture lies between the room and the character, and the script waits.
    const Image::Image2D halfway = renderers.Frame();
    const glm::ivec4 mixed = ImagePixel(halfway, 640, 360, true);
    for (int i = 0; i != 3; ++i) {
        if (heroCentre[i] == roomCentre[i])
            continue;
        EXPECT_GT(mixed[i], std::min(heroCentre[i], roomCentre[i])) << "channel " << i;
        EXPECT_LT(mixed[i], std::max(heroCentre[i], roomCentre[i])) << "channel " << i;
    }
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);

    ASSERT_TRUE(stepWhile([&] { return fadeRun() >= 0.0; }));
    host.Steps(2);
    EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);
    EXPECT_EQ(host.LogCount("SYNC_EXEC COMPLETE. name: 'hero'"), 1) << host.Log();

    const Image::Image2D frame = renderers.Frame();
    ExpectColourNear(ImagePixel(frame, 640, 360, true), heroCentre);
    ExpectColourNear(ImagePixel(frame, 200, 200, true), ImagePixel(*room, 50, 50, true));
    ExpectColourNear(ImagePixel(frame, 1000, 600, true), ImagePixel(*room, 250, 150, true));
}

TEST(SampleGameScene, TheSpeakerAndTheFirstLineShow)
{
    // As the player runs it; the engine game holds the GL context.
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    ASSERT_TRUE(StartSampleGame(host));
    // The headless host leaves fonts to the text commands; the engine game ends it.
    if (!CFontMgr::Exists())
        CFontMgr::Create();

    const Testing::HostRenderers renderers({1280, 720});
    ASSERT_TRUE(renderers.valid());

    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"speaker") != nullptr; })) << host.Log();
    const auto msg = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
    const auto speaker = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"speaker"));
    ASSERT_TRUE(msg && speaker);
    EXPECT_EQ(CoreHelper::SysVars().curUseTextboxName.getCurVal(), L"msg");
    EXPECT_EQ(speaker->getDisplayedText(), L"Alice");

    // Before the line the box is empty: the floor under it has no light pixels.
    EXPECT_EQ(CountLightPixels(renderers.Frame(), 40, 520, 1200, 180), 0);

    // The text flows in as frames are drawn.
    for (int i = 0; i < 500 && (msg->getDisplayedText() != L"Hello" || msg->getTextCurrentlyFlowing()); ++i) {
        host.Step(10.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers.Frame();
    }
    ASSERT_EQ(msg->getDisplayedText(), L"Hello");
    const Image::Image2D frame = renderers.Frame();
    // The name lies at (60, 470), 28 px high, the line at the box's top left.
    EXPECT_GT(CountLightPixels(frame, 60, 470, 120, 40), 20);
    EXPECT_GT(CountLightPixels(frame, 40, 520, 200, 60), 20);
    EXPECT_EQ(CountLightPixels(frame, 400, 600, 800, 100), 0);

    // The line waits for the reader until a left click, bound by the script, reads on.
    host.Steps(20);
    EXPECT_EQ(host.Main()->getParserState(), ParserState::PARSE_FIN);
    EXPECT_EQ(host.LogCount("the reader went on"), 0);
    CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", TriggerKeyState::down);
    host.Steps(2);
    CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", TriggerKeyState::up);
    EXPECT_TRUE(host.StepUntil([&host] { return host.LogCount("\nthe reader went on\n") == 1; })) << host.Log();
}

TEST(SampleGameScene, TheChoiceLightsUnderThePointerAndItsClickedAnswerLeadsOn)
{
    // As the player runs it; the engine game holds the GL context.
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    ASSERT_TRUE(StartSampleGame(host));
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    const Testing::HostRenderers renderers({1280, 720});
    ASSERT_TRUE(renderers.valid());
    host.Shell().windowSize = {1280, 720};

    const auto decode = [](const std::string& bytes) {
        return Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    const auto panel = decode(ReadSampleFile("Data/Images/choice.png"));
    const auto lit = decode(ReadSampleFile("Data/Images/choice_over.png"));
    ASSERT_TRUE(panel && lit);
    const glm::ivec4 dark = ImagePixel(*panel, 20, 32, true);
    const glm::ivec4 light = ImagePixel(*lit, 20, 32, true);

    const auto click = [&host] {
        CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", TriggerKeyState::down);
        host.Steps(2);
        CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", TriggerKeyState::up);
        host.Steps(2);
    };
    const auto flowed = [&host, &renderers](NTextbox& box) {
        for (int i = 0; i < 500 && box.getTextCurrentlyFlowing(); ++i) {
            host.Step(10.0);
            CTimeMgr::GetInstance().AddRenderFrame();
            (void)renderers.Frame();
        }
    };
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"msg") != nullptr; })) << host.Log();
    const auto msg = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
    ASSERT_TRUE(msg);
    ASSERT_TRUE(host.StepUntil([&host] { return host.Main()->getParserState() == ParserState::PARSE_FIN; }));
    flowed(*msg);
    click();
    ASSERT_TRUE(host.StepUntil([&host] { return host.LogCount("\nthe reader went on\n") == 1; })) << host.Log();
    ASSERT_TRUE(host.StepUntil([&host] { return host.Main()->getParserState() == ParserState::WAIT_BTNSEL; }))
        << host.Log();

    // The panels stand at (440, 120) and (440, 210), 400 x 64, their labels in the middle.
    Image::Image2D frame = renderers.Frame();
    ExpectColourNear(ImagePixel(frame, 460, 140, true), dark);
    ExpectColourNear(ImagePixel(frame, 460, 230, true), dark);

    CInputMgr::GetInstance().UpdateMouseZavPosition({470, 150});
    host.Steps(2);
    frame = renderers.Frame();
    ExpectColourNear(ImagePixel(frame, 460, 140, true), light);
    ExpectColourNear(ImagePixel(frame, 460, 230, true), dark);

    click();
    for (int i = 0; i < 500 && msg->getDisplayedText() != L"You stay a while."; ++i) {
        host.Step(10.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers.Frame();
    }
    EXPECT_EQ(msg->getDisplayedText(), L"You stay a while.");

    // The other answer no longer lights up.
    CInputMgr::GetInstance().UpdateMouseZavPosition({470, 240});
    host.Steps(2);
    ExpectColourNear(ImagePixel(renderers.Frame(), 460, 230, true), dark);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

}  // namespace
}  // namespace zav
