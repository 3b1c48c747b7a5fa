// The sample game's opening: its music starts silent and fades in while the scene appears, and the
// loop it plays starts and ends on silence so that its seam does not click; its first line is spoken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <AL/al.h>

#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Media/NVoice.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Support/AudioFiles.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

const std::string kSampleDir = ZAVREN_SAMPLE_GAME_DIR;

// Binary mode keeps the bytes of audio and image files unchanged. The stream is not checked: a
// file that cannot be opened comes back as an empty string, and the caller sees no error here.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SampleGameMusic, TheThemeIsAQuietFourSecondLoop)
{
    const Testing::ReadAudio theme = Testing::ReadAudioFile(kSampleDir + "/Data/BGM/theme.ogg");
    EXPECT_EQ(theme.channels, 1);
    EXPECT_EQ(theme.rate, 22050);
    // Four seconds at 22050 samples each is 88200. This must stop the test on a mismatch, because
    // the seam check below indexes 20 samples from both ends, and on a shorter vector the unsigned
    // index would wrap.
    ASSERT_EQ(theme.samples.size(), 4u * 22050u);
    float peak = 0.0f;
    for (const float s : theme.samples)
        peak = std::max(peak, std::fabs(s));
    // The lower bound rules out a silent file, the upper one a loud theme.
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.6f);
    // The last sample runs into the first when it loops: both lie near silence.
    for (size_t i = 0; i < 20; ++i) {
        // The pairs run inwards from the seam: samples 0 and 88199 first, 19 and 88180 last, so a
        // little under a millisecond on each side.
        EXPECT_LT(std::fabs(theme.samples[i]), 0.02f) << i;
        EXPECT_LT(std::fabs(theme.samples[theme.samples.size() - 1 - i]), 0.02f) << i;
    }
}

TEST(SampleGameMusic, TheOpeningFadesTheThemeIn)
{
    Testing::ScriptHost host;
    host.WriteFile("Data/BGM/theme.ogg", ReadFile(kSampleDir + "/Data/BGM/theme.ogg"));
    ASSERT_TRUE(host.Start(ReadFile(kSampleDir + "/Data/Scripts/start.txt")));
    std::shared_ptr<NMusic> music;
    // The wait ends at the first poll that finds the music, so the checks below see the fade at
    // its very start. The cast gives null both for a missing object and for one of another type.
    ASSERT_TRUE(host.StepUntil([&] {
        music = std::dynamic_pointer_cast<NMusic>(CObjHelper::getObjWithName(L"vn_sysBGM"));
        return music != nullptr;
    }));
    SoundPlayer* player = music->GetState().GetComponent<CSoundPlayer>().GetPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(music->GetPlayFilename(), NFilepath(L"/bgm/theme.ogg"));
    EXPECT_TRUE(player->getLooping());
    const auto volume = [&] { return music->GetState().GetComponent<CVolume>().val; };
    const auto gain = [&] {
        // OpenAL leaves the value untouched when a query fails, and a gain is never negative, so a
        // failed query cannot pass for silence.
        ALfloat value = -1.0f;
        alGetSourcef(player->GetSource().id(), AL_GAIN, &value);
        return value;
    };
    EXPECT_EQ(volume(), 0.0f);
    EXPECT_EQ(gain(), 0.0f);

    // A host step runs with the time measured up to the step before: 2 ms, then 100 ms each.
    host.Steps(16, 100.0);
    // By now 2 + 15 × 100 = 1502 ms have run and the volume must be about half its final 80. The
    // source's gain is the volume over 100, so 40 gives 0.4.
    EXPECT_NEAR(volume(), 40.0f, 2.0f);
    EXPECT_NEAR(gain(), 0.4f, 0.02f);
    host.Steps(16, 100.0);
    // Sixteen more steps of 100 ms make 3102 ms. The fade must be over by then, since the volume
    // is compared exactly.
    EXPECT_EQ(volume(), 80.0f);
    EXPECT_NEAR(gain(), 0.8f, 1e-6f);
    EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
}

TEST(SampleGameMusic, TheCharacterSpeaksTheFirstLine)
{
    const Testing::ReadAudio hello = Testing::ReadAudioFile(kSampleDir + "/Data/Voices/hello.ogg");
    EXPECT_EQ(hello.channels, 1);
    EXPECT_EQ(hello.rate, 22050);
    // The spoken line may last from 0.75 to 1.25 seconds.
    EXPECT_NEAR(static_cast<double>(hello.samples.size()) / 22050.0, 1.0, 0.25);
    float peak = 0.0f;
    for (const float s : hello.samples)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.9f);

    Testing::ScriptHost host;
    for (const char* file : {"Data/BGM/theme.ogg", "Data/Voices/hello.ogg", "Data/Images/room.png",
                             "Data/Images/hero.png", "Data/Images/choice.png", "Data/Images/choice_over.png",
                             "Data/Images/choice_down.png"})
        host.WriteFile(file, ReadFile(kSampleDir + "/" + file));
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    ASSERT_TRUE(host.Start(ReadFile(kSampleDir + "/Data/Scripts/start.txt")));
    // The headless host leaves fonts to the text commands; the engine game ends it.
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    std::shared_ptr<NVoice> alice;
    // Both conditions must hold in the same poll: the voice exists and the main script has stopped
    // at its text wait. The voice is looked up anew each time, so the pointer kept is the one from
    // the last poll.
    ASSERT_TRUE(host.StepUntil([&] {
        alice = std::dynamic_pointer_cast<NVoice>(CObjHelper::getObjWithName(L"alice"));
        return alice && host.Main()->getParserState() == ParserState::PARSE_FIN;
    })) << host.Log();
    SoundPlayer* player = alice->GetState().GetComponent<CSoundPlayer>().GetPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getAudioData()->getFilepath(), NFilepath(L"/voices/hello.ogg"));
    EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
    // Starting from -1 makes a failed query fail the check below.
    ALfloat gain = -1.0f;
    alGetSourcef(player->GetSource().id(), AL_GAIN, &gain);
    EXPECT_GT(gain, 0.5f);
}

}  // namespace
}  // namespace zav
