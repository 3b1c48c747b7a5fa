// The sample game's opening scene: its room and character, generated into the repository, played
// through its first script on a GL context and read back from the composed picture while the
// character fades in and after; then its speaker's name and first line; then its choice; and its
// music-volume slider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include <AL/al.h>
#include <glm/vec4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

const std::string kSceneSampleDir = ZAVREN_SAMPLE_GAME_DIR;

std::string ReadSampleFile(const std::string& relative)
{
    std::ifstream in(kSceneSampleDir + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RGBA of a pixel counted from the top-left; read-back frames and decoded files keep the bottom row
// first.
glm::ivec4 ImagePixel(const Image::Image2D& image, int x, int y, bool bottomUp)
{
    const std::uint8_t* pixel = image.pixel(x, bottomUp ? image.size().y - 1 - y : y);
    EXPECT_NE(pixel, nullptr);
    if (!pixel)
        return glm::ivec4(-1);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void ExpectColourNear(const glm::ivec4& actual, const glm::ivec4& expected)
{
    for (int i = 0; i != 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 4) << "channel " << i;
}

// Pixels of a rectangle (top-left origin) that are near white: glyphs over the room's darker colours.
int CountLightPixels(const Image::Image2D& frame, int x0, int y0, int w, int h)
{
    int light = 0;
    for (int y = y0; y != y0 + h; ++y)
        for (int x = x0; x != x0 + w; ++x) {
            const glm::ivec4 p = ImagePixel(frame, x, y, true);
            light += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    return light;
}

// The sample game's files in the host's game, then its first script started. The build copies the
// font into the staged game; the repository does not hold it.
bool StartSampleGame(Testing::ScriptHost& host)
{
    for (const char* file : {"Data/BGM/theme.ogg", "Data/Images/room.png", "Data/Images/hero.png",
                             "Data/Images/choice.png", "Data/Images/choice_over.png", "Data/Images/choice_down.png",
                             "Data/Images/slider_track.png", "Data/Images/knob.png"})
        host.WriteFile(file, ReadSampleFile(file));
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    return host.Start(ReadSampleFile("Data/Scripts/start.txt"));
}

TEST(SampleGameScene, TheCharacterFadesInInFrontOfTheRoom)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::ScriptHost host;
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
    ASSERT_GE(fadeRun(), 0.0);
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
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::ScriptHost host;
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
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::ScriptHost host;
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

TEST(SampleGameScene, TheKnobOfTheVolumeSliderLowersTheMusic)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::ScriptHost host;
    ASSERT_TRUE(StartSampleGame(host));
    const Testing::HostRenderers renderers({1280, 720});
    ASSERT_TRUE(renderers.valid());
    host.Shell().windowSize = {1280, 720};

    const std::string knobBytes = ReadSampleFile("Data/Images/knob.png");
    const auto knob =
        Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(knobBytes.data()), knobBytes.size()));
    ASSERT_TRUE(knob);
    const glm::ivec4 knobColour = ImagePixel(*knob, 12, 12, true);

    std::shared_ptr<NMusic> music;
    ASSERT_TRUE(host.StepUntil([&] {
        music = std::dynamic_pointer_cast<NMusic>(CObjHelper::getObjWithName(L"vn_sysBGM"));
        return music != nullptr && CObjHelper::getObjWithName(L"music_volume") != nullptr;
    })) << host.Log();
    // The music's fade ends at 80 %.
    host.Steps(40, 100.0);
    SoundPlayer* player = music->GetState().GetComponent<CSoundPlayer>().GetPlayer();
    ASSERT_TRUE(player);
    const auto gain = [&] {
        ALfloat value = -1.0f;
        alGetSourcef(player->GetSource().id(), AL_GAIN, &value);
        return value;
    };
    const float before = gain();
    ASSERT_GT(before, 0.5f);
    EXPECT_EQ(host.VarText(L"vn_sysBgmVolume"), "100");
    ExpectColourNear(ImagePixel(renderers.Frame(), 1240, 56, true), knobColour);

    CInputMgr& input = CInputMgr::GetInstance();
    input.UpdateMouseZavPosition({1240, 56});
    host.Steps(2);
    input.UpdateZavKeyState(L"l.click", TriggerKeyState::down);
    host.Steps(2);
    input.UpdateMouseZavPosition({1140, 56});
    host.Steps(2);
    input.UpdateZavKeyState(L"l.click", TriggerKeyState::up);
    host.Steps(2);
    EXPECT_NEAR(std::stod(host.VarText(L"vn_sysBgmVolume")), 50.0, 1.0);
    const Image::Image2D frame = renderers.Frame();
    ExpectColourNear(ImagePixel(frame, 1140, 56, true), knobColour);
    EXPECT_NE(ImagePixel(frame, 1240, 56, true), knobColour);
    EXPECT_NEAR(gain(), before * 0.5f, before * 0.02f);
}

}  // namespace
}  // namespace zav
