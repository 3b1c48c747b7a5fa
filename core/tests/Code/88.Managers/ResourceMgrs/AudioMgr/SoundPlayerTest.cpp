/*
 * Drives SoundPlayer on real OpenAL sources and compares what the player reports with what OpenAL
 * holds. Load writes a generated sound and fetches it as AudioData, SoundPlayer::Create makes a
 * player for it, and the tests then read the state through the player or query the source and
 * buffer directly. Players made from the same AudioData share one buffer, and loop points belong
 * to that buffer, not to a player, which is why a second player can block a change. Playback runs
 * in real time, so position checks allow a margin or wait.
 */
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <AL/al.h>
#include <AL/alext.h>

#include "Code/81.Components/SoundPlayer.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/89.Misc/Helper.h"
#include "Support/AudioGame.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::AudioGame;
using Testing::Tone;
using Testing::WaitFor;
namespace Format = Testing::AudioFormat;

// Returns the buffer's loop start and end in sample frames. Both begin at -1, so a failed query
// cannot pass for a real region.
std::array<ALint, 2> LoopPoints(const AudioData& data)
{
    std::array<ALint, 2> points{-1, -1};
    alGetBufferiv(const_cast<AudioData&>(data).getBuffer().id(), AL_LOOP_POINTS_SOFT, points.data());
    return points;
}

// Reads the gain from OpenAL and not from the player. It begins at -1, which is no valid gain, so
// a failed query shows up in the comparison.
float Gain(const SoundPlayer& player)
{
    ALfloat gain = -1.0f;
    alGetSourcef(player.GetSource().id(), AL_GAIN, &gain);
    return gain;
}

// Gives each test its own AudioGame. It is a fixture member, so it outlives the players and data
// that a test body holds as locals.
class SoundPlayerTest : public ::testing::Test {
protected:
    std::shared_ptr<AudioData> Load(const char* file, const Tone& tone)
    {
        audio.WriteTone(file, tone);
        return audio.Get(NHelper::s2ws(file));
    }

    AudioGame audio;
};

TEST_F(SoundPlayerTest, AClipPlaysToItsEndAndAStopStaysAStop)
{
    auto player = SoundPlayer::Create(Load("SFX/clip.wav", Tone{.format = Format::Wav16(), .seconds = 0.2}));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->UpdatePlayState(), PlayState::not_started);
    EXPECT_EQ(player->GetPlaybackMs(), 0.0f);

    player->PlayLooping(false);
    EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
    // The state is polled because UpdatePlayState is what notices the end; a 0.2 second clip has a
    // full second to get there.
    EXPECT_TRUE(WaitFor([&] { return player->UpdatePlayState() == PlayState::ended; }, std::chrono::seconds(1)));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(player->UpdatePlayState(), PlayState::ended);

    player->Play();
    player->Stop();
    EXPECT_EQ(player->UpdatePlayState(), PlayState::stopped);
    // Pausing a stopped player must change nothing. The stored state, the OpenAL source and the
    // next update are checked in turn, so none of them can drift to paused.
    player->Pause();
    EXPECT_EQ(player->GetPlayState(), PlayState::stopped);
    EXPECT_EQ(player->GetSource().state(), Audio::Source::State::Stopped);
    EXPECT_EQ(player->UpdatePlayState(), PlayState::stopped);
}

TEST_F(SoundPlayerTest, PauseAndPlayResumeWhereTheSoundWas)
{
    auto player = SoundPlayer::Create(Load("SFX/long.wav", Tone{.format = Format::Wav16(), .seconds = 4.0}));
    ASSERT_TRUE(player);
    player->Play();
    // The jump lands well inside the 4 second sound, and the 100 ms margin covers what plays
    // between the two calls.
    player->SetPlaybackMs(1500.0f);
    EXPECT_NEAR(player->GetPlaybackMs(), 1500.0f, 100.0f);
    player->Pause();
    EXPECT_EQ(player->UpdatePlayState(), PlayState::paused);
    const float paused = player->GetPlaybackMs();
    player->Play();
    EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
    // A restart from the top would read close to 0 here, far below the paused position near 1500
    // ms.
    EXPECT_GE(player->GetPlaybackMs(), paused);
}

TEST_F(SoundPlayerTest, VolumeIsTheGainInPercent)
{
    auto player = SoundPlayer::Create(Load("SFX/tone.wav", Tone{.format = Format::Wav16()}));
    ASSERT_TRUE(player);
    struct Case {
        float percent;
        float gain;
    };
    const Case cases[] = {
        {50.0f, 0.5f},
        {250.0f, 2.5f},
        {1000.0f, 10.0f},
        // OpenAL takes no negative gain; these are silence, and no error is left pending.
        {-20.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        player->SetVolume(c.percent);
        EXPECT_FLOAT_EQ(Gain(*player), c.gain);
        // The getter returns the volume in effect, not the one asked for: after -20 it gives 0,
        // after 250 it gives 250.
        EXPECT_FLOAT_EQ(player->GetVolume(), c.gain * 100.0f);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
    // OpenAL caps a source's gain at AL_MAX_GAIN, which is 1 by default. Without the raised limit,
    // 250 percent would sound no louder than 100.
    ALfloat maxGain = 0.0f;
    alGetSourcef(player->GetSource().id(), AL_MAX_GAIN, &maxGain);
    EXPECT_FLOAT_EQ(maxGain, 10.0f);
}

TEST_F(SoundPlayerTest, LoopPointsAreFramesWithinTheBuffer)
{
    const auto data = Load("SFX/four.wav", Tone{.format = Format::Wav16(), .seconds = 4.0});
    ASSERT_TRUE(data);
    const ALint length = 4 * 44100;
    auto player = SoundPlayer::Create(data);
    ASSERT_TRUE(player);
    struct Case {
        int32_t start_ms, end_ms;
        std::array<ALint, 2> frames;
    };
    // Milliseconds become frames at 44100 a second: 10 ms gives 441 and 3000 ms gives 132300. A
    // start of -500 is raised to 0, and an end of 9000 ms is lowered to the buffer's 176400
    // frames.
    const Case cases[] = {
        {1000, 3000, {44100, 132300}},
        {-500, 2000, {0, 88200}},
        {10, 20, {441, 882}},
        {1000, 9000, {44100, length}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start_ms << " " << c.end_ms);
        Testing::CheckCapture log;
        player->setLoopPoints(c.start_ms, c.end_ms);
        EXPECT_EQ(LoopPoints(*data), c.frames);
        EXPECT_EQ(log.Count("refused"), 0) << log.Text();
    }

    // While playing: the region is set and the sound starts again from the top.
    player->PlayLooping(true);
    // Playback must get past 300 ms first; otherwise the check below for a position under 300
    // would pass without any restart.
    ASSERT_TRUE(WaitFor([&] { return player->GetPlaybackMs() > 300.0f; }));
    player->setLoopPoints(1000, 3000);
    EXPECT_EQ(LoopPoints(*data), (std::array<ALint, 2>{44100, 132300}));
    EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
    EXPECT_LT(player->GetPlaybackMs(), 300.0f);
    EXPECT_TRUE(player->getLooping());

    // A paused player comes out stopped.
    player->Pause();
    player->setLoopPoints(0, 2000);
    EXPECT_EQ(player->UpdatePlayState(), PlayState::stopped);
}

TEST_F(SoundPlayerTest, ARefusedRegionIsLoggedAndKeepsTheOldOne)
{
    const auto data = Load("SFX/four.wav", Tone{.format = Format::Wav16(), .seconds = 4.0});
    ASSERT_TRUE(data);
    auto player = SoundPlayer::Create(data);
    ASSERT_TRUE(player);
    player->setLoopPoints(1000, 3000);
    // Declared outside the loop so that the second player stays alive and keeps holding the
    // buffer. Its row has to come last, since rows after it would be refused for this reason too.
    std::unique_ptr<SoundPlayer> other;

    struct Case {
        const char* what;
        int32_t start_ms, end_ms;
        bool secondPlayer;
    };
    const Case cases[] = {
        {"start after end", 5000, 3000, false},
        {"start past the end of the file", 5000, 6000, false},
        // A second player's source holds the shared buffer.
        {"buffer held by another source", 0, 2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.secondPlayer)
            other = SoundPlayer::Create(data);
        player->Play();
        Testing::CheckCapture log;
        player->setLoopPoints(c.start_ms, c.end_ms);
        EXPECT_EQ(log.Count("refused for '/sfx/four.wav'"), 1) << log.Text();
        // Still the region set before the loop, 1000 to 3000 ms, since a refusal leaves it alone.
        EXPECT_EQ(LoopPoints(*data), (std::array<ALint, 2>{44100, 132300}));
        // Stopped and played again all the same.
        EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
        // A new player can still be made after a refusal. This one is destroyed at the end of the
        // statement, so it does not hold the buffer in the next row.
        EXPECT_TRUE(SoundPlayer::Create(data));
    }
}

TEST_F(SoundPlayerTest, AStaleErrorDoesNotFailANewPlayer)
{
    const auto data = Load("SFX/tone.wav", Tone{.format = Format::Wav16()});
    ASSERT_TRUE(data);
    alSourcef(0, AL_GAIN, -1.0f);  // leaves an error pending
    Testing::CheckCapture log;
    EXPECT_TRUE(SoundPlayer::Create(data));
    EXPECT_EQ(log.Count("SoundPlayer::Create failed"), 0);
    EXPECT_FALSE(SoundPlayer::Create(nullptr));
    // The one check comes from the null data; the stale error must not raise another.
    EXPECT_EQ(log.Checks(), 1);
}

TEST_F(SoundPlayerTest, AmplitudeIsThePeakOfTheFrameAtThePlayPosition)
{
    struct Case {
        const char* file;
        std::string bytes;
        int32_t offset_ms;
        int32_t amplitude;
    };
    // At 1000 Hz one frame lasts 1 ms, so offset_ms is also the frame index. Frame 1 holds -32768,
    // the full 16-bit swing, and gives 255. Offset 4 is just past the last frame, 3, and gives 0,
    // as does -1.
    const std::vector<int16_t> mono16 = {0, -32768, 0, 0};
    // In frame 1 only the second channel is loud, so a result of 255 shows that the peak is taken
    // over both channels.
    const std::vector<int16_t> stereo8 = {0, 0, 0, -32768};  // unsigned (128, 128), (128, 0)
    // Half of full scale is 0.5 * 255 = 127.5, which is expected as 127, so the fraction is
    // dropped.
    const std::vector<float> floats = {0.5f, 0.25f};
    const int mono16Rate = 1000;
    const Case cases[] = {
        {"SFX/m16.wav", Testing::SampleBytes(Format::Wav16(), 1, mono16Rate, mono16), 1, 255},
        {"SFX/m16b.wav", Testing::SampleBytes(Format::Wav16(), 1, mono16Rate, mono16), 0, 0},
        {"SFX/s8.wav", Testing::SampleBytes(Format::WavU8(), 2, 1000, stereo8), 1, 255},
        {"SFX/s8b.wav", Testing::SampleBytes(Format::WavU8(), 2, 1000, stereo8), 0, 0},
        {"SFX/f.wav", Testing::SampleBytes(Format::WavFloat(), 1, 1000, floats), 0, 127},
        {"SFX/past.wav", Testing::SampleBytes(Format::Wav16(), 1, mono16Rate, mono16), 4, 0},
        {"SFX/before.wav", Testing::SampleBytes(Format::Wav16(), 1, mono16Rate, mono16), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        audio.Write(c.file, c.bytes);
        const auto data = audio.Get(NHelper::s2ws(c.file));
        ASSERT_TRUE(data);
        auto player = SoundPlayer::Create(data);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->getCurAmplitude(c.offset_ms), c.amplitude);
    }
    // The formats confirm that 8-bit and float files keep their sample type, so the rows above did
    // cover three ways of reading a sample.
    const auto s8 = audio.Get(L"SFX/s8.wav");
    const auto f = audio.Get(L"SFX/f.wav");
    EXPECT_EQ(s8->GetFormat(), Audio::BufferFormat::Stereo8);
    EXPECT_EQ(f->GetFormat(), Audio::BufferFormat::MonoFloat);
}

TEST_F(SoundPlayerTest, ClonesOfTheComponentShareOnePlayer)
{
    const auto data = Load("SFX/tone.wav", Tone{.format = Format::Wav16()});
    CSoundPlayer component;
    component.SetPlayer(std::shared_ptr<SoundPlayer>(SoundPlayer::Create(data)));
    ASSERT_TRUE(component.GetPlayer());
    const auto clone = component.Clone();
    auto& copy = static_cast<CSoundPlayer&>(*clone);
    EXPECT_EQ(copy.GetPlayer(), component.GetPlayer());
    component.GetPlayer()->Play();
    // Stopping through the copy must silence the sound started through the original, since both
    // hold the same player.
    copy.GetPlayer()->Stop();
    EXPECT_EQ(component.GetPlayer()->GetSource().state(), Audio::Source::State::Stopped);
}

}  // namespace
}  // namespace zav
