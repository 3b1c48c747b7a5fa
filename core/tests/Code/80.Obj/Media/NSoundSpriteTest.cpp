// The sound image: which picture an amplitude chooses, what a paused sound shows at fixed offsets
// (a WAV of 0.5 s full-scale square wave, then 0.5 s of silence, paused at its start on the null
// device), the cross-fading form that looks one interval ahead, binding an audio object made later
// and losing it, the sound_cg token forms and the save.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/80.Obj/Sprite/SoundSprite/NSoundSprite.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"

namespace zav {
namespace {

using Testing::EffectsHost;

// Narrows by dropping the high part of each wchar_t, so it suits ASCII command lines only. The
// result is used for trace text, not for running the command.
std::string SoundLine(const wchar_t* line) { return std::string(line, line + std::wcslen(line)); }

// Mono 16-bit PCM at 22050 Hz: 0.5 s of a full-scale square wave, then 0.5 s of silence.
std::string SquareThenSilenceWav()
{
    constexpr std::uint32_t rate = 22050;
    constexpr std::uint32_t frames = rate;
    std::string bytes;
    // Low byte first, as RIFF requires whatever the host's byte order. The size 44136 is 0xAC68
    // and goes out as 68 AC 00 00.
    const auto u32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i != 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&bytes](std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xff));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk, 8
    // for the data chunk header and then the samples, so 36 + 44100 = 44136.
    u32(36 + frames * 2);
    bytes += "WAVEfmt ";
    u32(16);
    // Format tag 1 is uncompressed PCM; the 1 after it is the channel count.
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second, which must agree with the two fields that follow: 22050 frames of 2 bytes
    // each make 44100.
    u32(rate * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(frames * 2);
    // The sign flips every 50 frames: frames 0 to 49 hold 32767, 50 to 99 hold -32768, a period of
    // 100 frames or about 4.5 ms. From frame 11025 on the samples are 0, so any offset past 500 ms
    // reads silence.
    for (std::uint32_t i = 0; i != frames; ++i) {
        std::int16_t sample = 0;
        if (i < rate / 2)
            sample = (i / 50) % 2 == 0 ? 32767 : -32768;
        // The cast keeps the two's complement bits: -32768 becomes 0x8000 and is written as 00 80.
        u16(static_cast<std::uint16_t>(sample));
    }
    return bytes;
}

// The three pictures are plain single colours, so one pixel is enough to tell which of them is on
// screen.
void WriteSoundGame(EffectsHost& host)
{
    host.WriteImage("red.png", 16, 16, {255, 0, 0, 255});
    host.WriteImage("green.png", 16, 16, {0, 255, 0, 255});
    host.WriteImage("blue.png", 16, 16, {0, 0, 255, 255});
    host.WriteFile("Data/SFX/square.wav", SquareThenSilenceWav());
}

// The cast gives null for an object of another type, so tests that go on using the result assert
// on it first or rely on a command that has just succeeded.
std::shared_ptr<NSoundSprite> Sprite(const wchar_t* name)
{
    return std::dynamic_pointer_cast<NSoundSprite>(EffectsHost::Obj(name));
}

// Reads the picture's name from the sprite's state, not from drawn pixels. During a cross-fade the
// picture being faded to is found in the transition data instead.
std::wstring Shown(NSoundSprite& sprite)
{
    return sprite.GetState().GetComponent<CSpriteAnimationCtrl>().getAnimationName();
}

// A sound effect that stays at its start: paused at once on the null device.
void PausedSound(EffectsHost& host, const wchar_t* name)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the test then runs on
    // without a paused sound.
    ASSERT_EQ(host.RunFetched(std::wstring(L"soundEffect ") + name + L" square.wav"), CommandResult::success);
    ASSERT_EQ(host.Run(std::wstring(L"pause ") + name), CommandResult::success);
}

// Asks ImageForAmplitude directly, so neither a playing sound nor a step is involved. The name
// "nobody" belongs to no object, which also shows that a sprite can be created before its sound
// exists.
TEST(SoundSprite, TheHighestThresholdNotAboveTheAmplitudeChooses)
{
    EffectsHost host;
    WriteSoundGame(host);
    ASSERT_TRUE(host.StartDrawing());
    const auto three = NSoundSprite::Create(L"a", L"nobody", 100, 0,
                                            {{0, L"red.png"}, {50, L"green.png"}, {120, L"blue.png"}}, 0);
    ASSERT_TRUE(three);
    const auto two = NSoundSprite::Create(L"b", L"nobody", 100, 0, {{10, L"red.png"}, {60, L"green.png"}}, 0);
    ASSERT_TRUE(two);
    struct Case {
        NSoundSprite* sprite;
        int32_t amplitude;
        const wchar_t* image;
    };
    // Values on both sides of a threshold fix the comparison as "not above": 49 is still red, 50
    // is already green. Amplitude 3 lies under the lowest threshold of the second sprite, 10, and
    // falls back to that lowest picture.
    const Case cases[] = {
        {three.get(), 0, L"red.png"},    {three.get(), 49, L"red.png"},  {three.get(), 50, L"green.png"},
        {three.get(), 119, L"green.png"}, {three.get(), 120, L"blue.png"}, {three.get(), 255, L"blue.png"},
        {two.get(), 3, L"red.png"},       {two.get(), 60, L"green.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sprite->ImageForAmplitude(c.amplitude), c.image) << c.amplitude;
    // The default is the lowest threshold of 0 or more.
    EXPECT_EQ(Shown(*three), L"red.png");
    // The -5 entry is the lowest of all but is passed over for the default because it is negative,
    // so green at 0 is shown.
    const auto negative = NSoundSprite::Create(L"c", L"nobody", 100, 0, {{-5, L"blue.png"}, {0, L"green.png"}}, 0);
    ASSERT_TRUE(negative);
    EXPECT_EQ(Shown(*negative), L"green.png");
}

TEST(SoundSprite, APausedSoundShowsThePictureOfItsOffset)
{
    EffectsHost host;
    WriteSoundGame(host);
    ASSERT_TRUE(host.StartDrawing());
    PausedSound(host, L"v");

    struct Case {
        const wchar_t* line;
        glm::ivec4 colour;
    };
    // The number after the last picture is the offset in ms. At 100 the square wave is at full
    // scale, above 120, so blue shows; at 700 the WAV is silent, so amplitude 0 gives red.
    const Case cases[] = {
        {L"sound_cg m red.png 0 0 0 v 50 0 50 green.png 120 blue.png 100", {0, 0, 255, 255}},
        {L"sound_cg m red.png 0 0 0 v 50 0 50 green.png 120 blue.png 700", {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SoundLine(c.line));
        // Both lines use the name m, so the second one also shows that a repeated sound_cg takes
        // over from the sprite the first one left.
        ASSERT_EQ(host.RunFetched(c.line), CommandResult::success);
        host.Steps(3);
        host.Draw();
        Testing::ExpectRgba(host.Pixel(8, 8), c.colour);
    }
}

// The two sprites differ only in the transition token after the interval, 0 or 1. The plain one
// judges at its offset, the fading one at offset plus interval.
TEST(SoundSprite, TheCrossFadingFormLooksOneIntervalAhead)
{
    EffectsHost host;
    WriteSoundGame(host);
    ASSERT_TRUE(host.StartDrawing());
    PausedSound(host, L"v");
    // 300 ms before the start there is no sound; 400 ms later the square wave plays.
    ASSERT_EQ(host.RunFetched(L"sound_cg now red.png 0 0 0 v 400 0 120 blue.png -300"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"sound_cg ahead red.png 0 0 0 v 400 1 120 blue.png -300"), CommandResult::success);
    host.Step();
    // Judged at -300 ms, where there is no sound: amplitude 0, so the picture for 0 stays.
    EXPECT_EQ(Shown(*Sprite(L"now")), L"red.png");
    const ImageTransitionInfo& fade =
        Sprite(L"ahead")->GetState().GetComponent<CSpriteAnimationCtrl>().GetTransitionData();
    // Judged at -300 + 400 = 100 ms, inside the square wave, so blue is wanted. It appears as the
    // destination of a running transition, not yet as the current picture.
    EXPECT_TRUE(fade._is_image_transition);
    EXPECT_EQ(fade.dest_texture_name_in_images, L"blue.png");
}

TEST(SoundSprite, AnAudioObjectMadeLaterIsPickedUpAndTheDefaultReturnsWhenItEnds)
{
    EffectsHost host;
    WriteSoundGame(host);
    ASSERT_TRUE(host.StartDrawing());
    // No object is named "late" yet, and the command must still succeed: the sprite looks its
    // sound up by name while it runs.
    ASSERT_EQ(host.RunFetched(L"sound_cg m red.png 0 0 0 late 20 0 120 blue.png 100"), CommandResult::success);
    const std::shared_ptr<NSoundSprite> sprite = Sprite(L"m");
    ASSERT_TRUE(sprite);
    host.Steps(20);
    EXPECT_EQ(Shown(*sprite), L"red.png");

    // Paused at its start, the sound is read at 0 + 100 ms, in the square wave, so blue is the
    // only right answer however long the steps take.
    PausedSound(host, L"late");
    host.Steps(20);
    EXPECT_EQ(Shown(*sprite), L"blue.png");

    // The sprite must outlive its sound. Once the name finds nothing it goes back to the default
    // picture instead of keeping the last one.
    EffectsHost::Obj(L"late")->Destroy();
    host.Steps(20);
    EXPECT_EQ(Shown(*sprite), L"red.png");
}

TEST(SoundSprite, TokenFormsOfSoundCg)
{
    EffectsHost host;
    WriteSoundGame(host);
    ASSERT_TRUE(host.StartDrawing());
    PausedSound(host, L"v");
    // A picture object that exists but carries no sound, for the last row's wrong kind of target.
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);

    using Map = std::map<int32_t, std::wstring>;
    // Expected state of m after the line has run. For a refused line this is the state the
    // previous successful row left, so the order of the rows matters.
    struct Case {
        const wchar_t* line;
        CommandResult result;
        Map thresholds;
        int32_t transition, offset;
        CameraRelationship camera;
    };
    // The base picture becomes threshold 0. With two numbers before the first picture the first is
    // the transition type; with one, the type is 1. A trailing number is the offset. When a
    // threshold is repeated the later picture wins: 50 ends as blue, not green. The last two rows
    // fail and must leave m as row five made it.
    const Case cases[] = {
        {L"sound_cg m red.png 0 0 0 v 100 50 green.png", CommandResult::success,
         Map{{0, L"red.png"}, {50, L"green.png"}}, 1, 0, CameraRelationship::camera_default},
        {L"sound_cg m red.png 0 0 0 v 100 0 50 green.png", CommandResult::success,
         Map{{0, L"red.png"}, {50, L"green.png"}}, 0, 0, CameraRelationship::camera_default},
        {L"sound_cg m red.png 0 0 0 v 100 50 green.png 120 blue.png 30", CommandResult::success,
         Map{{0, L"red.png"}, {50, L"green.png"}, {120, L"blue.png"}}, 1, 30, CameraRelationship::camera_default},
        {L"sound_cg m red.png 0 0 0 v 100 50 green.png on_camera", CommandResult::success,
         Map{{0, L"red.png"}, {50, L"green.png"}}, 1, 0, CameraRelationship::on_camera},
        {L"sound_cg m red.png 0 0 0 v 100 50 green.png 80 red.png 50 blue.png", CommandResult::success,
         Map{{0, L"red.png"}, {50, L"blue.png"}, {80, L"red.png"}}, 1, 0, CameraRelationship::camera_default},
        {L"sound_cg m red.png 0 0 0 v 100 x green.png 50 blue.png", CommandResult::error_invalid_input,
         Map{{0, L"red.png"}, {50, L"blue.png"}, {80, L"red.png"}}, 1, 0, CameraRelationship::camera_default},
        {L"sound_cg m red.png 0 0 0 s 100 50 green.png", CommandResult::failure_error_handled,
         Map{{0, L"red.png"}, {50, L"blue.png"}, {80, L"red.png"}}, 1, 0, CameraRelationship::camera_default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SoundLine(c.line));
        // Clears what earlier rows logged, so after the loop the log holds only the last row's
        // output, which the count below depends on.
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(c.line), c.result) << host.Log();
        const std::shared_ptr<NSoundSprite> m = Sprite(L"m");
        ASSERT_TRUE(m);
        EXPECT_EQ(m->GetThresholds(), c.thresholds);
        EXPECT_EQ(m->GetTransitionType(), c.transition);
        EXPECT_EQ(m->GetRelativeOffsetMs(), c.offset);
        // Holds for the last row too: the refused target s must not replace v.
        EXPECT_EQ(m->GetSoundObjName(), L"v");
        EXPECT_EQ(EffectsHost::Camera(*m), c.camera);
    }
    EXPECT_EQ(host.LogCount("(error) s is not an audio object"), 1) << host.Log();

    // The save keeps the thresholds in ascending order; a child not named "info" gives nothing.
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    // Saves m as row five left it, since the two failing rows changed nothing.
    ASSERT_TRUE(Sprite(L"m")->SaveObjToData(obj));
    std::vector<int> saved;
    for (const pugi::xml_node info : obj.child("properties").child("_image_thresholds").children())
        saved.push_back(info.attribute("min_amplitude").as_int());
    // Row five gave its thresholds in the order 50, 80, 50; the file has them sorted, with the
    // duplicate merged and the base picture's 0 in front.
    EXPECT_EQ(saved, (std::vector<int>{0, 50, 80}));
    const std::shared_ptr<NSoundSprite> restored = NSoundSprite::CreateFromData(obj);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->GetThresholds(), Sprite(L"m")->GetThresholds());
    EXPECT_EQ(restored->GetSoundObjName(), L"v");
    EXPECT_DOUBLE_EQ(restored->GetJudgeIntervalMs(), 100.0);
    // One foreign child makes the whole load fail; it is not skipped with the rest kept. This must
    // come last, because it spoils the node that was restored above.
    obj.child("properties").child("_image_thresholds").append_child("other");
    EXPECT_FALSE(NSoundSprite::CreateFromData(obj));
}

}  // namespace
}  // namespace zav
