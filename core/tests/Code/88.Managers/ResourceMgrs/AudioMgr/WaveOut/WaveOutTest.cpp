// What the players send to the device, recorded by OpenAL Soft's wave writer. A program of its own:
// the back end is chosen once per process, before the first audio call (see WaveOutFile.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Support/AudioGame.h"
#include "WaveOutFile.h"

namespace zav {
namespace {

using Testing::Tone;
using Testing::WaitFor;

TEST(WaveOutTest, TheTonePlaysAtEachVolumeAndNothingAfter)
{
    const std::string& wave = Testing::WaveOutFile();
    {
        Testing::AudioGame audio;
        ASSERT_TRUE(CAudioMgr::IsReady());
        audio.WriteTone("SFX/a440.wav", Tone{.format = Testing::AudioFormat::Wav16(), .channels = 1, .seconds = 0.3,
                                             .hz = 440.0, .level = 0.5});
        auto player = SoundPlayer::Create(audio.Get(L"SFX/a440.wav"));
        ASSERT_TRUE(player);
        // The silent play between and after the tones keeps the writer going for as long.
        for (const float volume : {100.0f, 0.0f, 50.0f, 0.0f}) {
            player->SetVolume(volume);
            player->PlayLooping(false);
            ASSERT_EQ(player->UpdatePlayState(), PlayState::playing);
            ASSERT_TRUE(WaitFor([&] { return player->UpdatePlayState() == PlayState::ended; }));
        }
    }

    const Testing::ReadAudio written = Testing::ReadAudioFile(wave);
    ASSERT_GT(written.channels, 0);
    const std::size_t gap = static_cast<std::size_t>(written.rate) / 20;
    const std::vector<Testing::WaveSegment> segments = Testing::LoudSegments(written, 0.001f, gap);
    ASSERT_EQ(segments.size(), 2u);
    for (const Testing::WaveSegment& segment : segments)
        EXPECT_NEAR(static_cast<double>(segment.last - segment.first) / written.rate, 0.3, 0.02);
    EXPECT_GT(segments[0].peak, 0.1f);
    EXPECT_NEAR(segments[1].peak / segments[0].peak, 0.5, 0.05);
    // A quarter of a second and more of silence follows the second tone.
    const std::size_t frames = written.samples.size() / static_cast<std::size_t>(written.channels);
    EXPECT_GT(frames - segments[1].last, static_cast<std::size_t>(written.rate) / 4);
}

}  // namespace
}  // namespace zav
