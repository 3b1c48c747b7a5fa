// The MPEG-1 back end on movies written at test time: opening and its failures, pictures in time,
// the sound's preload and lead, pausing, stopping and looping.
#include "Code/81.Components/Buffers/VideoBuffer/mpeg/VideoBuffer_mpeg.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "Code/80.Obj/Media/NMovie.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Support/AudioGame.h"
#include "Support/LogCapture.h"
#include "Support/MovieWriter.h"
#include "MovieTestHelpers.h"

namespace zav {
// Named, so the helpers do not meet those of other files compiled in the same batch.
namespace mpeg_back_end {
namespace {

using Testing::MovieRecipe;

// 1 s of 64x48 at 25 fps, MPEG-1 with 44.1 kHz stereo MP2: red for 0.5 s, then blue; a tone.
MovieRecipe RedThenBlue() { return Testing::RedThenBlueAs("mpeg"); }

std::shared_ptr<NStream> Stream(std::string bytes, const wchar_t* path = L"movies/intro.mpg")
{
    return MovieTest::StreamOf(std::move(bytes), path);
}

using MovieTest::CentreLuma;
using MovieTest::IsBlue;
using MovieTest::IsRed;

class MpegBackEndTest : public ::testing::Test {
protected:
    // 40 ms frames until the decoder's clock reaches the time; false when the frames run out.
    bool PlayUntil(VideoBuffer_mpeg& movie, double seconds)
    {
        for (int i = 0; i < 200 && movie.GetClockSeconds() < seconds - 1e-9; ++i)
            movie.Draw(state, 40.0);
        return movie.GetClockSeconds() >= seconds - 1e-9;
    }

    Testing::AudioGame audio;
    sMovie state;
};

TEST_F(MpegBackEndTest, OpensAnMpegAndShowsItsPicturesInTime)
{
    Testing::LogCapture log;
    VideoBuffer_mpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), false));
    EXPECT_EQ(log.Count("opening new video. fps: 25"), 1);
    EXPECT_EQ(movie._size, CoreMath::Vector2i(64, 48));
    EXPECT_EQ(movie.GetAudio().format, Audio::BufferFormat::StereoFloat);
    EXPECT_TRUE(movie.HasAudio());
    // Drawn before it plays: nothing is due yet.
    movie.Draw(state, 0.0);
    EXPECT_EQ(movie.GetClockSeconds(), 0.0);
    movie.Play();
    ASSERT_TRUE(PlayUntil(movie, 0.2));
    EXPECT_TRUE(IsRed(CentreLuma(movie))) << CentreLuma(movie);
    EXPECT_TRUE(movie.IsAudioStarted());
    ASSERT_TRUE(PlayUntil(movie, 0.8));
    EXPECT_TRUE(IsBlue(CentreLuma(movie))) << CentreLuma(movie);
    for (int i = 0; i < 20 && !movie.IsFinished(); ++i)
        movie.Draw(state, 40.0);
    EXPECT_TRUE(movie.IsFinished());
}

// Files that are not MPEG-1 program streams fail to open; the back end then holds nothing, and a
// recorded state that asks it to play draws nothing and never ends.
TEST_F(MpegBackEndTest, OtherFilesFailToOpenAndTheUnopenedBackEndDoesNothing)
{
    std::string noise(20000, '\0');
    std::mt19937 random(7);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const MovieRecipe webm = Testing::RedThenBlueAs("webm");
    MovieRecipe mpeg2 = RedThenBlue();
    mpeg2.format = "vob";
    mpeg2.video_codec = "mpeg2video";
    MovieRecipe soundOnly = RedThenBlue();
    soundOnly.video_codec.clear();
    const struct {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"WebM", Testing::MovieBytes(webm)},
        {"MPEG-2", Testing::MovieBytes(mpeg2)},
        {"sound only", Testing::MovieBytes(soundOnly)},
        {"random bytes", noise},
        {"empty", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        VideoBuffer_mpeg movie;
        EXPECT_FALSE(movie.openFromStream(Stream(row.bytes), false));
        EXPECT_FALSE(movie.IsOpen());
        movie.Play();
        for (int i = 0; i < 10; ++i)
            movie.Draw(state, 40.0);
        EXPECT_FALSE(movie.IsFinished());
        EXPECT_FALSE(movie.IsAudioStarted());
    }
    VideoBuffer_mpeg never_opened;
    never_opened.Play();
    never_opened.Draw(state, 40.0);
    never_opened.Stop();
    EXPECT_FALSE(never_opened.IsFinished());
}

// At 44.1 kHz stereo the source starts once 0.2 s (17640 values) are pending, later blocks go from
// 0.1 s (8820 values) on, and the decoder keeps its 0.2 s lead after the start.
TEST_F(MpegBackEndTest, SoundStartsAfterItsPreloadAndKeepsItsLead)
{
    VideoBuffer_mpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), false));
    std::vector<float>& samples = movie.GetAudio().samples;
    const struct {
        size_t pending;
        bool result;
        bool started;
        size_t left;
    } rows[] = {
        {17639, false, false, 17639},
        {17640, true, true, 0},
        {8819, true, true, 8819},
        {8820, true, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pending);
        samples.assign(row.pending, 0.0f);
        EXPECT_EQ(movie.UpdateAudio(), row.result);
        EXPECT_EQ(movie.IsAudioStarted(), row.started);
        EXPECT_EQ(samples.size(), row.left);
        EXPECT_DOUBLE_EQ(movie.GetDecoderLeadTime(), 0.2f);
    }
}

// No audio manager: one error at opening, then the pictures play to their end without sound.
TEST(MpegBackEnd, WithoutTheAudioManagerItPlaysSilently)
{
    ASSERT_FALSE(CAudioMgr::IsReady());
    Testing::LogCapture log;
    sMovie state;
    VideoBuffer_mpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), false));
    EXPECT_FALSE(movie.HasAudio());
    movie.Play();
    for (int i = 0; i < 40 && !movie.IsFinished(); ++i)
        movie.Draw(state, 40.0);
    EXPECT_TRUE(movie.IsFinished());
    EXPECT_FALSE(movie.IsAudioStarted());
    EXPECT_TRUE(IsBlue(CentreLuma(movie)));
    EXPECT_EQ(log.Count("audio manager not ready. cannot load audio"), 1);
}

TEST_F(MpegBackEndTest, PauseHoldsAndStopStartsOverWithAFreshPreload)
{
    VideoBuffer_mpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), false));
    movie.Play();
    ASSERT_TRUE(PlayUntil(movie, 0.6));
    ASSERT_TRUE(movie.IsAudioStarted());
    movie.Pause();
    const double paused_at = movie.GetClockSeconds();
    for (int i = 0; i < 30; ++i)
        movie.Draw(state, 40.0);
    EXPECT_EQ(movie.GetClockSeconds(), paused_at);
    EXPECT_TRUE(IsBlue(CentreLuma(movie)));
    EXPECT_NE(movie.GetAudio().source.state(), Audio::Source::State::Playing);

    movie.Stop();
    EXPECT_EQ(movie.GetClockSeconds(), 0.0);
    EXPECT_FALSE(movie.IsAudioStarted());
    EXPECT_TRUE(movie.GetAudio().samples.empty());
    movie.Play();
    movie.Draw(state, 40.0);
    EXPECT_TRUE(IsRed(CentreLuma(movie)));
    EXPECT_TRUE(movie.IsAudioStarted());
}

TEST_F(MpegBackEndTest, ALoopingMovieStartsOverAndNeverEnds)
{
    VideoBuffer_mpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), true));
    movie.Play();
    bool blue = false, red_again = false;
    for (int i = 0; i < 60; ++i) {
        movie.Draw(state, 40.0);
        EXPECT_FALSE(movie.IsFinished());
        blue = blue || IsBlue(CentreLuma(movie));
        red_again = red_again || (blue && IsRed(CentreLuma(movie)));
    }
    EXPECT_TRUE(red_again);
}

}  // namespace
}  // namespace mpeg_back_end
}  // namespace zav
