/*
 * Follows sound files from disk to decoded OpenAL buffers held by AudioData. Each test makes an
 * AudioGame first, then fetches sound by path and checks the result together with the state around
 * it: the cache count, the memory budget and the log. The audio manager is shared by everything in
 * the process, so two tests destroy it on purpose, one to see the context made late and one to see
 * loading refused without a manager.
 */
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <AL/al.h>

#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Platform/Audio/Context.h"
#include "Support/AudioGame.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::AudioGame;
using Testing::Tone;
namespace Format = Testing::AudioFormat;

// One second of 44100 Hz stereo at two bytes a sample: 44100 * 2 * 2 = 176400 bytes.
constexpr uint64_t kToneBytes = 44100 * 2 * 2;

// Only the format is set. The size checks rely on Tone's defaults giving one second at 44100 Hz.
Tone StereoTone(int format) { return Tone{.format = format}; }

TEST(AudioDataTest, EveryFormatDecodesTo16BitStereoAndIsCachedByPath)
{
    AudioGame audio;
    ASSERT_TRUE(CAudioMgr::IsReady());
    struct Case {
        const char* file;
        const wchar_t* path;
        int format;
        // True for WAV and FLAC, which keep every sample; Vorbis and MP3 may come back a little
        // longer or shorter.
        bool exactLength;
    };
    const Case cases[] = {
        {"SFX/tone.wav", L"SFX/tone.wav", Format::Wav16(), true},
        // Paths fold to lower case: the extension is read from "/sfx/chime.wav".
        {"SFX/Chime.WAV", L"SFX/Chime.WAV", Format::Wav16(), true},
        {"SFX/tone.flac", L"SFX/tone.flac", Format::Flac16(), true},
        {"SFX/tone.ogg", L"SFX/tone.ogg", Format::OggVorbis(), false},
        {"SFX/tone.mp3", L"SFX/tone.mp3", Format::Mp3(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        audio.WriteTone(c.file, StereoTone(c.format));
        const std::shared_ptr<AudioData> data = audio.Get(c.path);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetFormat(), Audio::BufferFormat::Stereo16);
        EXPECT_EQ(data->GetFrequency(), 44100);
        const Audio::Buffer& buffer = data->getBuffer();
        EXPECT_EQ(buffer.channels(), 2);
        EXPECT_EQ(buffer.bits(), 16);
        EXPECT_EQ(buffer.frequency(), 44100);
        EXPECT_EQ(static_cast<uint64_t>(buffer.size()), data->GetSize());
        // The decoded bytes left memory with the upload.
        EXPECT_TRUE(data->GetData().empty());
        if (c.exactLength) {
            EXPECT_EQ(data->GetSize(), kToneBytes);
            ProcessMemoryCounts();
            // The fallback of 0 makes a missing entry fail the comparison just as a wrong size
            // does.
            EXPECT_EQ(FindMemoryCount(data->GetName()).value_or(0), kToneBytes);
        } else {
            // Encoders pad a little; a second of sound is still about a second.
            EXPECT_NEAR(static_cast<double>(data->GetSize()), static_cast<double>(kToneBytes), kToneBytes * 0.1);
        }
        // The same pointer shows that the second fetch came from the cache and not from another
        // decode.
        EXPECT_EQ(audio.Get(c.path), data);
    }
    // No pointer outlives its turn of the loop, so the cache alone keeps these entries, one for
    // each path though each was fetched twice.
    EXPECT_EQ(audio.CachedCount(), 5u);
}

TEST(AudioDataTest, UncachedFetchesDecodeAnewAndCacheNothing)
{
    AudioGame audio;
    audio.WriteTone("SFX/tone.wav", StereoTone(Format::Wav16()));
    const auto first = audio.Get(L"SFX/tone.wav", StreamLifetime::dont_cache);
    const auto second = audio.Get(L"SFX/tone.wav", StreamLifetime::dont_cache);
    ASSERT_TRUE(first && second);
    // Both pointers are still held, so different addresses mean two objects and not one address
    // used again.
    EXPECT_NE(first, second);
    EXPECT_EQ(audio.CachedCount(), 0u);
}

TEST(AudioDataTest, TheBudgetCountsCachedBuffersUntilTheLastHolderLetsGo)
{
    AudioGame audio;
    audio.WriteTone("SFX/tone.wav", StereoTone(Format::Wav16()));
    std::shared_ptr<AudioData> data = audio.Get(L"SFX/tone.wav");
    ASSERT_TRUE(data);
    // The name, and the buffer id further down, are taken while the object lives because the
    // checks after the reset need them.
    const std::wstring name = data->GetName();
    CAudioMgr& mgr = CAudioMgr::GetInstance();
    EXPECT_EQ(mgr.GetMemoryUsage(), kToneBytes);

    // Held outside the cache: the release keeps it.
    mgr.ReleaseUnused(true);
    EXPECT_EQ(mgr.GetMemoryUsage(), kToneBytes);
    const ALuint id = data->getBuffer().id();
    data.reset();
    // With the outside pointer gone, the same call that kept the entry before now frees it, and
    // usage falls from 176400 to 0.
    mgr.ReleaseUnused(true);
    EXPECT_EQ(mgr.GetMemoryUsage(), 0u);
    ProcessMemoryCounts();
    EXPECT_FALSE(FindMemoryCount(name));
    // This asks OpenAL itself, so it shows that the buffer was deleted and not merely dropped from
    // the count.
    EXPECT_EQ(alIsBuffer(id), AL_FALSE);
}

TEST(AudioDataTest, MissingCorruptAndUnsupportedFilesGiveNothing)
{
    AudioGame audio;
    // The explicit length is needed for the zero byte inside, where a plain C string would end.
    audio.Write("SFX/noise.ogg", std::string("\x13\x99 not a vorbis stream at all \xff\x00\x42", 34));
    const std::string wav = Testing::ToneBytes(StereoTone(Format::Wav16()));
    // Twenty bytes cover the 12-byte RIFF header and one 8-byte chunk header, so no samples are
    // left.
    audio.Write("SFX/cut.wav", wav.substr(0, 20));
    audio.WriteTone("SFX/three.wav", Tone{.format = Format::Wav16(), .channels = 3, .seconds = 0.1});
    // These last three files hold a valid WAV, so only their names can get them refused. In
    // SFX.d/tone the dot belongs to the folder and must not count as the start of an extension.
    audio.Write("SFX/tone.aac", wav);
    audio.Write("SFX/tone", wav);
    audio.Write("SFX.d/tone", wav);

    struct Case {
        const wchar_t* path;
        // The error that names the file, and whether the manager's own line for a file it could not
        // load comes as well (a decoder's failure is said once, by its reason).
        const char* error;
        bool loadFailedLine;
    };
    const Case cases[] = {
        {L"SFX/none.wav", "", true},
        {L"SFX/noise.ogg", "audio unreadable: '/sfx/noise.ogg': ", false},
        {L"SFX/cut.wav", "audio unreadable: '/sfx/cut.wav': ", false},
        {L"SFX/three.wav", "unsupported channel count 3 (mono or stereo only): /sfx/three.wav", false},
        {L"SFX/tone.aac", "AudioData::loadFromStream. unsupported format: /sfx/tone.aac", true},
        {L"SFX/tone", "AudioData::loadFromStream. unsupported format: /sfx/tone", true},
        {L"SFX.d/tone", "AudioData::loadFromStream. unsupported format: /sfx.d/tone", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        Testing::CheckCapture log;
        EXPECT_FALSE(audio.Get(c.path));
        EXPECT_EQ(log.Count("[GetResource] loadFromStream FAILED"), c.loadFailedLine ? 1 : 0);
        // The missing file has an empty error text, so only the manager's own line is checked for
        // it.
        if (*c.error) {
            EXPECT_EQ(log.Count(c.error), 1) << log.Text();
        }
        EXPECT_EQ(log.Checks(), 0);
    }
    EXPECT_EQ(audio.CachedCount(), 0u);
}

TEST(AudioDataTest, EmptyAndUndefinedPathsGiveNothingQuietly)
{
    AudioGame audio;
    Testing::CheckCapture log;
    EXPECT_FALSE(audio.Get(L""));
    EXPECT_FALSE(audio.Get(L"/"));
    EXPECT_FALSE(CAudioMgr::GetInstance().GetResource(NFilepath(), StreamLifetime::temporary));
    // A missing file logs this line once; an empty path, a bare slash and a default NFilepath must
    // not log it.
    EXPECT_EQ(log.Count("loadFromStream FAILED"), 0);
}

TEST(AudioDataTest, TheDecodedCopyIsMadeOnceOnDemand)
{
    AudioGame audio;
    audio.WriteTone("SFX/tone.ogg", StereoTone(Format::OggVorbis()));
    const auto data = audio.Get(L"SFX/tone.ogg");
    ASSERT_TRUE(data);
    const std::vector<char>& copy = data->getBufferData().GetData();
    EXPECT_EQ(copy.size(), data->GetSize());
    // Kept to compare with the second call: an unchanged address means the first copy was handed
    // out again.
    const char* bytes = copy.data();
    EXPECT_EQ(data->getBufferData().GetData().data(), bytes);
    EXPECT_EQ(audio.CachedCount(), 1u);
}

TEST(AudioDataTest, ASecondLoadIntoOneObjectIsRefused)
{
    AudioGame audio;
    audio.WriteTone("SFX/tone.wav", StereoTone(Format::Wav16()));
    const auto data = audio.Get(L"SFX/tone.wav");
    ASSERT_TRUE(data);
    const auto stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(
        NFilepath(L"SFX/tone.wav"), StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir);
    Testing::CheckCapture log;
    // A real stream and a null one are both refused with one check each, and the first load's
    // 176400 bytes stay.
    EXPECT_FALSE(data->loadFromStream(stream));
    EXPECT_FALSE(data->loadFromStream(nullptr));
    EXPECT_EQ(log.Checks(), 2);
    EXPECT_EQ(data->GetSize(), kToneBytes);
}

// A manager made afresh opens the device only; the first audio data makes the context and plays.
TEST(AudioDataTest, TheContextIsMadeWhenTheFirstAudioDataNeedsIt)
{
    AudioGame audio;
    // Replacing the manager gets rid of any context made while the AudioGame was set up.
    CAudioMgr::Destroy();
    CAudioMgr::Create();
    ASSERT_TRUE(CAudioMgr::IsReady());
    EXPECT_FALSE(Audio::Context::hasCurrent());
    audio.WriteTone("SFX/tone.wav", StereoTone(Format::Wav16()));
    const std::shared_ptr<AudioData> data = audio.Get(L"SFX/tone.wav");
    ASSERT_TRUE(data);
    EXPECT_TRUE(Audio::Context::hasCurrent());
    EXPECT_NE(data->getBuffer().id(), 0u);
    const std::unique_ptr<SoundPlayer> player = SoundPlayer::Create(data);
    ASSERT_TRUE(player);
    player->Play();
    EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
}

TEST(AudioDataTest, WithoutTheAudioManagerNothingLoads)
{
    AudioGame audio;
    audio.WriteTone("SFX/tone.wav", StereoTone(Format::Wav16()));
    // Opened while the manager still exists, so a missing stream cannot be the cause of the
    // failure below.
    const auto stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(
        NFilepath(L"SFX/tone.wav"), StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir);
    ASSERT_TRUE(stream);
    CAudioMgr::Destroy();
    EXPECT_FALSE(CAudioMgr::IsReady());
    Testing::CheckCapture log;
    AudioData data;
    EXPECT_FALSE(data.loadFromStream(stream));
    EXPECT_EQ(log.Count("audio manager not ready. cannot load audio"), 1);
    EXPECT_TRUE(data.GetName().empty());
}

}  // namespace
}  // namespace zav
