// The sample game's opening scene: its room and character, generated into the repository, played
// through its first script on a GL context and read back from the composed picture while the room
// warms and the character is wiped in, and after; its text box's frame and its drifting dust; its
// cat walking across the floor to the door; then
// its speaker's name and first line, the name turning gold when the reader goes on; then its choice;
// and its music-volume slider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <AL/al.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Media/NMovie.h"
#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Particle/NParticle.h"
#include "Code/80.Obj/Particle/NParticleMaker.h"
#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Buffers/VideoBuffer/ffmpeg/VideoBuffer_ffmpeg.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FadeAlphaTex/NShader_FadeAlphaTex.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustom.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"
#include "SampleGameHost.h"

namespace zav {
namespace {

using Testing::CountLightPixels;
using Testing::ImagePixel;
using Testing::ReadSampleFile;

// Points on the gift box's front face and on its left side in the 1280 x 720 frame.
constexpr glm::ivec2 kGiftFront{960, 455};
constexpr glm::ivec2 kGiftSide{905, 455};

void ExpectColourNear(const glm::ivec4& actual, const glm::ivec4& expected)
{
    for (int i = 0; i != 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 4) << "channel " << i;
}

// The room's colour under the sample's warm.frag: a sepia tint of the given strength (0 to 1).
glm::ivec4 Warmed(const glm::ivec4& colour, float strength)
{
    const float r = colour.r / 255.0f, g = colour.g / 255.0f, b = colour.b / 255.0f;
    const float sepia[3] = {std::min(1.0f, 0.393f * r + 0.769f * g + 0.189f * b),
                            std::min(1.0f, 0.349f * r + 0.686f * g + 0.168f * b),
                            std::min(1.0f, 0.272f * r + 0.534f * g + 0.131f * b)};
    const float plain[3] = {r, g, b};
    glm::ivec4 out(0, 0, 0, colour.a);
    for (int i = 0; i != 3; ++i)
        out[i] = static_cast<int>(std::lround((plain[i] + (sepia[i] - plain[i]) * strength) * 255.0f));
    return out;
}

template <typename Effect>
Effect* FirstEffect(const wchar_t* name)
{
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(name);
    if (!obj)
        return nullptr;
    const std::vector<NShader*> active = obj->GetAbstractState().GetComponent<CShaderCtrl>().GetActiveShaders();
    return active.empty() ? nullptr : dynamic_cast<Effect*>(active.front());
}

// With ZAVREN_WRITE_FRAMES set to a folder, the frame goes there as a PNG to be looked at.
void WriteFrame(const Image::Image2D& frame, const std::string& name)
{
    const char* folder = std::getenv("ZAVREN_WRITE_FRAMES");
    if (!folder)
        return;
    if (const auto png = Image::encodePng(frame.view()))
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

// The first column of the area that holds a light pixel (a glyph's), or -1.
int FirstLightColumn(const Image::Image2D& frame, int x0, int y0, int w, int h)
{
    for (int x = x0; x != x0 + w; ++x)
        if (CountLightPixels(frame, x, y0, 1, h) > 0)
            return x;
    return -1;
}

TEST(SampleGameScene, TheRoomWarmsWhileTheCharacterIsWipedInFromTheLeft)
{
    // As the player runs it; the engine game holds the GL context.
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);

    const auto decode = [](const std::string& bytes) {
        return Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    const auto room = decode(ReadSampleFile("Data/Images/room.png"));
    const auto hero = decode(ReadSampleFile("Data/Images/hero.png"));
    ASSERT_TRUE(room && hero);
    const glm::ivec4 heroCentre = ImagePixel(*hero, 64, 64, true);
    const glm::ivec4 body{214, 84, 60, 255};

    // The wipe runs on the engine's clock alone: steps of 10 ms, no waiting.
    ASSERT_TRUE(host.StepUntil([] { return FirstEffect<NShader_FadeAlphaTex>(L"hero") != nullptr; })) << host.Log();
    const auto stepWhile = [&host](const std::function<bool()>& going) {
        for (int i = 0; i < 1000 && going(); ++i)
            host.Step(10.0);
        return !going();
    };
    const auto wiped = [] {
        const NShader_FadeAlphaTex* wipe = FirstEffect<NShader_FadeAlphaTex>(L"hero");
        return wipe ? wipe->GetPassedMs() : -1.0;
    };
    ASSERT_TRUE(stepWhile([&] { return wiped() >= 0.0 && wiped() < 400.0; }));
    const NShader_UserCustom* warm = FirstEffect<NShader_UserCustom>(L"back");
    ASSERT_NE(warm, nullptr);
    const float warmth = 0.6f * static_cast<float>(std::min(1.0, warm->GetPassedMs() / 2000.0));

    // Halfway the character's left side shows and its right side still shows the warming room. The
    // character lies at (576, 296), the room is stretched four times.
    const Image::Image2D halfway = renderers->Frame();
    ExpectColourNear(ImagePixel(halfway, 576 + 40, 296 + 80, true), body);
    ExpectColourNear(ImagePixel(halfway, 576 + 100, 296 + 80, true),
                     Warmed(ImagePixel(*room, (576 + 100) / 4, (296 + 80) / 4, true), warmth));
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);

    ASSERT_TRUE(stepWhile([&] { return wiped() >= 0.0; }));
    host.Steps(2);
    EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);
    EXPECT_EQ(host.LogCount("[NShader::OnFinish] releasing unfinished parser state sync"), 1) << host.Log();
    ExpectColourNear(ImagePixel(renderers->Frame(), 640, 360, true), heroCentre);

    // After two seconds the room keeps its full tint: read on the wall and the floor below where the
    // dust has fallen by then (70 px/s at most) and outside the text box's frame.
    ASSERT_TRUE(stepWhile([&] { return warm->GetPassedMs() <= 2000.0; }));
    const Image::Image2D frame = renderers->Frame();
    ExpectColourNear(ImagePixel(frame, 200, 440, true), Warmed(ImagePixel(*room, 50, 110, true), 0.6f));
    // Right of the gift box and the text box's frame, below where the dust falls.
    ExpectColourNear(ImagePixel(frame, 1260, 600, true), Warmed(ImagePixel(*room, 315, 150, true), 0.6f));
}

TEST(SampleGameScene, TheTextBoxSitsInAFrameAndDustDriftsThroughThePicture)
{
    // As the player runs it; the engine game holds the GL context.
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);

    const std::string panelBytes = ReadSampleFile("Data/Images/panel.png");
    const auto panel =
        Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(panelBytes.data()), panelBytes.size()));
    ASSERT_TRUE(panel);
    const glm::ivec4 border = ImagePixel(*panel, 4, 4, true);

    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"frame") != nullptr; },
                                Testing::kScriptStepMs)) << host.Log();
    host.Steps(200, 10.0);

    // The frame lies around the box at (40, 520), 1200 x 180, its corners the panel's own 16 px: the
    // bottom right one, where no text reaches, shows the border's colour.
    ExpectColourNear(ImagePixel(renderers->Frame(), 1240 - 8, 700 - 8, true), border);

    const auto dust = std::dynamic_pointer_cast<NParticleMaker>(CObjHelper::getObjWithName(L"dust"));
    ASSERT_TRUE(dust);
    int live = 0;
    for (const std::shared_ptr<NObj>& child : dust->GetState().GetComponent<CNode>().GetChildren()) {
        const auto particle = std::dynamic_pointer_cast<NParticle>(child);
        if (!particle || particle->GetRunState() != NRunState::running)
            continue;
        // A mote born at an edge may drift a little past it: those are not counted.
        const CoreMath::Vector3f at = particle->GetComponent<CTransform>().getWorldSortPoint_XYR();
        if (at.x() >= 0.0f && at.x() <= 1280.0f && at.y() >= 0.0f && at.y() <= 720.0f)
            ++live;
    }
    EXPECT_GT(live, 1);

    // The dust falls past the character, behind it: where a mote lies over the character's body
    // (its middle at (640, 368), 54 px round; the head above it), the body shows.
    const glm::vec2 onBody{640.0f, 385.0f};
    std::optional<glm::ivec2> behind;
    for (int i = 0; i < 2000 && !behind; ++i) {
        host.Step(20.0);
        for (const std::shared_ptr<NObj>& child : dust->GetState().GetComponent<CNode>().GetChildren()) {
            const auto particle = std::dynamic_pointer_cast<NParticle>(child);
            if (!particle || particle->GetRunState() != NRunState::running)
                continue;
            const CoreMath::Vector3f at = particle->GetComponent<CTransform>().getWorldSortPoint_XYR();
            if (glm::distance(glm::vec2(at.x(), at.y()), onBody) < 30.0f)
                behind = glm::ivec2(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
        }
    }
    ASSERT_TRUE(behind) << "no mote passed the character";
    ExpectColourNear(ImagePixel(renderers->Frame(), behind->x, behind->y, true), glm::ivec4(214, 84, 60, 255));
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

// The generated lantern, made and placed as its script line will: hook at (1000, 40), layer 5.
TEST(SampleGameScene, TheLanternHangsInTheRoom)
{
    // As the player runs it; the engine game holds the GL context.
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"hero") != nullptr; }));

    const auto lantern = NSprite_Spine::Create(L"lantern", L"lantern.json", L"lantern.atlas", L"sway", true);
    ASSERT_TRUE(lantern) << host.Log();
    CmdHandlers::PlaceCreated(*lantern, 0, 1000, 40, 5, false);
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(lantern));
    host.Step(10.0);

    const std::string room_bytes = ReadSampleFile("Data/Images/room.png");
    const auto room =
        Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(room_bytes.data()), room_bytes.size()));
    ASSERT_TRUE(room);
    const Image::Image2D frame = renderers->Frame();
    // The lantern's middle hangs 88 below the hook, a few pixels aside as it sways; the room is
    // stretched four times.
    const glm::ivec4 middle = ImagePixel(frame, 1000, 128, true);
    const glm::ivec4 behind = ImagePixel(*room, 250, 32, true);
    EXPECT_GT(std::abs(middle.r - behind.r) + std::abs(middle.g - behind.g) + std::abs(middle.b - behind.b), 60)
        << middle.r << "," << middle.g << "," << middle.b;
    ExpectColourNear(ImagePixel(frame, 1100, 128, true), ImagePixel(*room, 275, 32, true));
}

TEST(SampleGameScene, TheGiftBoxStandsLitByTheLampBesideTheCharacter)
{
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"gift") != nullptr; },
                                Testing::kScriptStepMs)) << host.Log();
    host.Step(10.0);
    const Image::Image2D frame = renderers->Frame();
    if (const char* folder = std::getenv("ZAVREN_WRITE_FRAMES")) {
        if (const auto png = Image::encodePng(frame.view()))
            std::ofstream(std::string(folder) + "/sample_gift.png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    // The box is turned so that its front, its left side and its top show; the lamp stands to the
    // right, above and in front of it.
    const glm::ivec4 front = ImagePixel(frame, kGiftFront.x, kGiftFront.y, true);
    const glm::ivec4 side = ImagePixel(frame, kGiftSide.x, kGiftSide.y, true);
    EXPECT_GT(front.r + front.g + front.b, side.r + side.g + side.b + 30)
        << front.r << "," << front.g << "," << front.b << " against " << side.r << "," << side.g << "," << side.b;
    // Warm: more red than blue on both.
    EXPECT_GT(front.r, front.b + 60);
    EXPECT_GT(side.r, side.b + 20);
    // Clear of the text box's frame, whose top edge is at y 520: the row just below it is bare floor
    // (a drifting mote may cross it; the box would cover most of it).
    const glm::ivec4 floor = ImagePixel(frame, 1100, 525, true);
    int giftPixels = 0;
    for (int x = 840; x != 1040; ++x) {
        const glm::ivec4 p = ImagePixel(frame, x, 525, true);
        giftPixels += std::abs(p.r - floor.r) + std::abs(p.g - floor.g) + std::abs(p.b - floor.b) > 12 ? 1 : 0;
    }
    EXPECT_LT(giftPixels, 8);
}

// The speaker and the first line, then the choice after it: one reading of the game for both.
TEST(SampleGameScene, TheSpeakerAndTheFirstLineShowThenTheChoiceLightsUnderThePointerAndItsAnswerLeadsOn)
{
    // As the player runs it; the engine game holds the GL context.
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);
    host.Shell().windowSize = {1280, 720};

    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"speaker") != nullptr; },
                                Testing::kScriptStepMs)) << host.Log();
    const auto msg = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
    const auto speaker = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"speaker"));
    ASSERT_TRUE(msg && speaker);
    EXPECT_EQ(CoreHelper::SysVars().curUseTextboxName.getCurVal(), L"msg");
    EXPECT_EQ(speaker->getDisplayedText(), L"Alice");

    // Before the line the box is empty: the floor under it has no light pixels.
    EXPECT_EQ(CountLightPixels(renderers->Frame(), 40, 520, 1200, 180), 0);

    // The text flows in as frames are drawn.
    for (int i = 0; i < 500 && (msg->getDisplayedText() != L"Hello" || msg->getTextCurrentlyFlowing()); ++i) {
        host.Step(10.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers->Render();
    }
    ASSERT_EQ(msg->getDisplayedText(), L"Hello");
    const Image::Image2D frame = renderers->Frame();
    WriteFrame(frame, "sample_first_line.png");
    // Every line's pen starts at the box's left edge, 72, 16 px inside the frame's border; the "H"
    // keeps its 3 px left side bearing. No glyph reaches into the margin inside the border.
    EXPECT_EQ(FirstLightColumn(frame, 40, 536, 200, 64), 75);
    EXPECT_EQ(CountLightPixels(frame, 56, 536, 1168, 16), 0);
    EXPECT_EQ(CountLightPixels(frame, 56, 536, 16, 148), 0);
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

    // The line after it turns the name gold: its glyph pixels are red and yellow, none white.
    host.Steps(2);
    const Image::Image2D gold = renderers->Frame();
    int goldPixels = 0;
    for (int y = 470; y != 510; ++y)
        for (int x = 60; x != 180; ++x) {
            const glm::ivec4 p = ImagePixel(gold, x, y, true);
            goldPixels += p.r > 200 && p.g > 150 && p.b < 130 ? 1 : 0;
        }
    EXPECT_GT(goldPixels, 20);
    EXPECT_EQ(CountLightPixels(gold, 60, 470, 120, 40), 0);

    // The choice: its panels light under the pointer, and the clicked answer leads on.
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
    ASSERT_TRUE(host.StepUntil([&host] { return host.Main()->getParserState() == ParserState::WAIT_BTNSEL; }))
        << host.Log();

    // The panels stand at (440, 120) and (440, 210), 400 x 64, their labels in the middle.
    Image::Image2D choice = renderers->Frame();
    ExpectColourNear(ImagePixel(choice, 460, 140, true), dark);
    ExpectColourNear(ImagePixel(choice, 460, 230, true), dark);

    CInputMgr::GetInstance().UpdateMouseZavPosition({470, 150});
    host.Steps(2);
    choice = renderers->Frame();
    ExpectColourNear(ImagePixel(choice, 460, 140, true), light);
    ExpectColourNear(ImagePixel(choice, 460, 230, true), dark);

    click();
    for (int i = 0; i < 500 && msg->getDisplayedText() != L"You stay a while."; ++i) {
        host.Step(10.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers->Render();
    }
    EXPECT_EQ(msg->getDisplayedText(), L"You stay a while.");
    WriteFrame(renderers->Frame(), "sample_later_line.png");
    // A later line's pen starts at the box's edge too; its "Y" has no left side bearing.
    EXPECT_EQ(FirstLightColumn(renderers->Frame(), 40, 536, 200, 64), 72);

    // The answer faded both panels out: along the rows through them no pixel is a panel's, at rest or
    // lit, even under the pointer.
    CInputMgr::GetInstance().UpdateMouseZavPosition({470, 240});
    host.Steps(2);
    choice = renderers->Frame();
    int panelPixels = 0;
    for (const int y : {140, 230})
        for (int x = 440; x != 840; ++x) {
            const glm::ivec4 p = ImagePixel(choice, x, y, true);
            for (const glm::ivec4& look : {dark, light})
                panelPixels += std::abs(p.r - look.r) <= 4 && std::abs(p.g - look.g) <= 4 &&
                                       std::abs(p.b - look.b) <= 4
                                   ? 1
                                   : 0;
        }
    EXPECT_EQ(panelPixels, 0);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

TEST(SampleGameScene, TheKnobOfTheVolumeSliderLowersTheMusic)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::ScriptHost host;
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);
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
    ExpectColourNear(ImagePixel(renderers->Frame(), 1240, 56, true), knobColour);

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
    const Image::Image2D frame = renderers->Frame();
    ExpectColourNear(ImagePixel(frame, 1140, 56, true), knobColour);
    EXPECT_NE(ImagePixel(frame, 1240, 56, true), knobColour);
    EXPECT_NEAR(gain(), before * 0.5f, before * 0.02f);
}

TEST(SampleGameScene, TheOpeningClipChangesItsPictureAndTheScriptGoesOnAfterIt)
{
    Testing::ScriptHost host;
    host.WriteFile("Data/Movies/clip.webm", Testing::ReadSampleFile("Data/Movies/clip.webm"));
    ASSERT_TRUE(host.Start(Testing::ReadSampleFile("Data/Scripts/start.txt")));
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"clip") != nullptr; },
                                Testing::kScriptStepMs));
    const std::shared_ptr<NObj> clip = CObjHelper::getObjWithName(L"clip");
    auto* movie = dynamic_cast<VideoBuffer_ffmpeg*>(std::dynamic_pointer_cast<NMovie>(clip)->GetMovie());
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->_size, CoreMath::Vector2i(320, 180));
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_MOVIEFIN);
    EXPECT_EQ(CoreHelper::SysVars().title_suffix.getCurVal(), L" - Opening");
    // The picture as uploaded at a movie time.
    const auto pictureAt = [&](float ms) {
        for (int i = 0; i < 100 && movie->GetClockMs() < ms; ++i) {
            host.Step(40.0);
            clip->DrawObj(40.0);
        }
        const std::span<const uint8_t> luma = movie->GetTextureY()->GetImageData()->data();
        return std::vector<uint8_t>(luma.begin(), luma.end());
    };
    const std::vector<uint8_t> early = pictureAt(500.0f);
    const std::vector<uint8_t> later = pictureAt(1000.0f);
    ASSERT_EQ(early.size(), later.size());
    size_t differing = 0;
    for (size_t i = 0; i < early.size(); ++i)
        differing += std::abs(early[i] - later[i]) > 8 ? 1 : 0;
    EXPECT_GT(differing, early.size() / 4);
    // Centred in the 1280 x 720 picture.
    const CoreMath::Vector3f centre = clip->GetAbstractState().GetComponent<CTransform>().GetLocalCenterXYR();
    EXPECT_NEAR(centre.x(), 640.0f, 1.0f);
    EXPECT_NEAR(centre.y(), 360.0f, 1.0f);
    ASSERT_TRUE(Testing::PlayOpeningClip(host));
    EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_MOVIEFIN);
    // The title's suffix belongs to the opening alone.
    EXPECT_TRUE(host.StepUntil([] { return CoreHelper::SysVars().title_suffix.getCurVal().empty(); }));
}

// The cat walks along the floor's middle row to the door, its legs stepping, and the floor warms
// when it arrives; the light stays on the floor. The map lies at (448, 420) in cells of 32 pixels,
// light and dark stone in turn, its cell (5, 0) empty.
TEST(SampleGameScene, TheCatWalksAcrossTheFloorWhichLightsUpAtTheDoor)
{
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"cat") != nullptr; },
                                Testing::kScriptStepMs)) << host.Log();
    const glm::ivec4 light{176, 164, 140, 255};
    const glm::ivec4 dark{92, 84, 72, 255};
    // The sheet's fourth row: the cat stands facing right.
    const glm::ivec4 cat{230, 200, 70, 255};
    // It walks, not glides: in each walk row of its sheet (rows 4 to 7 of 32 x 32 frames) every
    // frame differs from the one before it, and the idle rows stand still.
    const std::string sheetBytes = ReadSampleFile("Data/Images/walker.png");
    const auto sheet =
        Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(sheetBytes.data()), sheetBytes.size()));
    ASSERT_TRUE(sheet);
    const auto framesDiffer = [&](int row, int a, int b) {
        int differing = 0;
        for (int y = 0; y != 32; ++y)
            for (int x = 0; x != 32; ++x)
                differing += ImagePixel(*sheet, a * 32 + x, row * 32 + y, true) !=
                                     ImagePixel(*sheet, b * 32 + x, row * 32 + y, true)
                                 ? 1
                                 : 0;
        return differing;
    };
    for (int row = 0; row != 8; ++row)
        for (int frame = 1; frame != 4; ++frame) {
            SCOPED_TRACE(::testing::Message() << "row " << row << ", frame " << frame);
            if (row < 4)
                EXPECT_EQ(framesDiffer(row, frame - 1, frame), 0);
            else
                EXPECT_GT(framesDiffer(row, frame - 1, frame), 8);
        }
    const auto cell = [](int column, int row) { return glm::ivec2(448 + column * 32 + 16, 420 + row * 32 + 16); };
    const auto pixel = [](const Image::Image2D& frame, glm::ivec2 at) { return ImagePixel(frame, at.x, at.y, true); };

    const Image::Image2D start = renderers->Frame();
    ExpectColourNear(pixel(start, cell(0, 0)), light);
    ExpectColourNear(pixel(start, cell(1, 0)), dark);
    ExpectColourNear(pixel(start, cell(0, 1)), cat);
    ExpectColourNear(pixel(start, cell(11, 1)), light);

    const std::shared_ptr<NObj> walker = CObjHelper::getObjWithName(L"cat");
    const auto arrived = [&] {
        const CTileConfiguration& tiles = walker->GetAbstractState().GetComponent<CTileConfiguration>();
        return tiles.GetCurrentTile() == CoreMath::Vector2i(11, 1) && tiles._destination_route.empty();
    };
    for (int i = 0; i < 500 && !arrived(); ++i)
        host.Step(10.0);
    ASSERT_TRUE(arrived());
    // The floor's colour change lasts 300 ms.
    for (int i = 0; i < 40; ++i)
        host.Step(10.0);
    const Image::Image2D end = renderers->Frame();
    const auto tinted = [](const glm::ivec4& colour) {
        return glm::ivec4(colour.r, static_cast<int>(std::lround(colour.g * 200.0 / 255.0)),
                          static_cast<int>(std::lround(colour.b * 120.0 / 255.0)), 255);
    };
    ExpectColourNear(pixel(end, cell(11, 1)), cat);
    ExpectColourNear(pixel(end, cell(0, 0)), tinted(light));
    ExpectColourNear(pixel(end, cell(0, 1)), tinted(dark));
    // The wall beside the floor, the wall in its empty cell and the room's floor below it keep the
    // room's own warmed colours: the room is stretched four times.
    const std::string roomBytes = ReadSampleFile("Data/Images/room.png");
    const auto room =
        Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(roomBytes.data()), roomBytes.size()));
    ASSERT_TRUE(room);
    for (const glm::ivec2 at : {glm::ivec2(440, 436), cell(5, 0), glm::ivec2(300, 500), glm::ivec2(400, 500)}) {
        SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y);
        ExpectColourNear(pixel(end, at), Warmed(ImagePixel(*room, at.x / 4, at.y / 4, true), 0.6f));
    }
}

// Clouds drift in the room's window (its sky spans 896-1144 x 96-304): two frames half a second
// apart differ there, and the loop goes on past its two seconds.
TEST(SampleGameScene, CloudsDriftInTheWindowAndKeepLooping)
{
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"clouds") != nullptr; },
                                Testing::kScriptStepMs)) << host.Log();
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            host.Step(40.0);
            CTimeMgr::GetInstance().AddRenderFrame();
            renderers->Render();
        }
        CTimeMgr::GetInstance().AddRenderFrame();
        return renderers->Frame();
    };
    // Pixels of the window, every fourth one each way, whose colour moved by more than 24.
    const auto differing = [](const Image::Image2D& a, const Image::Image2D& b) {
        int count = 0;
        for (int y = 100; y < 300; y += 4)
            for (int x = 904; x < 1136; x += 4) {
                const glm::ivec4 d = glm::abs(ImagePixel(a, x, y, true) - ImagePixel(b, x, y, true));
                count += d.r + d.g + d.b > 24 ? 1 : 0;
            }
        return count;
    };
    const Image::Image2D first = frames(3);
    // A sky: blue over red everywhere in the window, cloud white included.
    const glm::ivec4 centre = ImagePixel(first, 1020, 200, true);
    EXPECT_GE(centre.b, centre.r) << centre.r << " " << centre.g << " " << centre.b;
    const Image::Image2D half = frames(12);
    EXPECT_GT(differing(first, half), 100);
    // Past the end of the first run the clouds still move.
    const Image::Image2D later = frames(50);
    const Image::Image2D laterHalf = frames(12);
    EXPECT_GT(differing(later, laterHalf), 100);
    const auto clouds = std::dynamic_pointer_cast<NMovie>(CObjHelper::getObjWithName(L"clouds"));
    ASSERT_TRUE(clouds);
    EXPECT_EQ(clouds->GetMovie()->_playState, PlayState::playing);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

}  // namespace
}  // namespace zav
