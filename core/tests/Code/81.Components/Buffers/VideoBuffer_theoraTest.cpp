// The Ogg Theora back end on movies written at test time: opening and its bounded waits, the frame
// choice, the clock that runs only while playing, sound, looping and the end.
#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "Code/80.Obj/Media/NMovie.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Support/AudioGame.h"
#include "Support/LogCapture.h"
#include "Support/MovieWriter.h"
#include "MovieTestHelpers.h"

namespace zav {
// Named, so the helpers do not meet those of other files compiled in the same batch.
namespace theora_back_end {
namespace {

using Testing::MovieRecipe;
using MovieTest::WaitFor;
using namespace std::chrono_literals;


// 1 s of 64x48 at 25 fps, Theora with 44.1 kHz stereo Vorbis: red for 0.5 s, then blue; a tone.
// A small white mark moves on each picture, so no two are alike: the encoder leaves out a picture
// that repeats the one before.
MovieRecipe RedThenBlue(int fps = 25)
{
    MovieRecipe recipe = Testing::RedThenBlueAs("ogg");
    recipe.fps = fps;
    recipe.pixel = Testing::WithMovingMark(recipe.pixel, fps);
    return recipe;
}

std::shared_ptr<NStream> Stream(std::string bytes, const wchar_t* path = L"movies/intro.ogv")
{
    return MovieTest::StreamOf(std::move(bytes), path);
}

using MovieTest::CentreLuma;
using MovieTest::IsBlue;
using MovieTest::IsRed;

class TheoraBackEndTest : public ::testing::Test {
protected:
    // Playing frames until the clock reaches the time; the decoder runs ahead on its own thread,
    // so each frame first waits for the picture it needs.
    void PlayUntil(VideoBuffer_theora& movie, float clock_ms, double frame_ms = 40.0)
    {
        for (int i = 0; i < 200 && movie.GetClockMs() < clock_ms; ++i) {
            WaitFor([&] { return movie.GetQueuedPictures() > 0 || movie.DecoderFinished(); });
            movie.Draw(state, frame_ms);
        }
    }

    Testing::AudioGame audio;
    sMovie state;
};

TEST_F(TheoraBackEndTest, OpensAnOgvAndShowsItsPicturesInTime)
{
    VideoBuffer_theora movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), false));
    EXPECT_EQ(movie._size, CoreMath::Vector2i(64, 48));
    EXPECT_TRUE(movie.HasVideo());
    EXPECT_TRUE(movie.HasAudio());
    EXPECT_EQ(movie.GetAudio().format, Audio::BufferFormat::StereoFloat);
    EXPECT_EQ(movie.GetAudio().sample_rate, 44100);
    // A second fits within the decoder's lead: once it has read it all, nothing races the clock.
    ASSERT_TRUE(WaitFor([&] { return movie.DecoderFinished(); }));
    movie.Play();
    PlayUntil(movie, 200.0f);
    EXPECT_TRUE(IsRed(CentreLuma(movie))) << CentreLuma(movie);
    EXPECT_TRUE(movie.IsAudioStarted());
    PlayUntil(movie, 800.0f);
    EXPECT_TRUE(IsBlue(CentreLuma(movie))) << CentreLuma(movie);
    PlayUntil(movie, 1500.0f);
    EXPECT_TRUE(movie.IsFinished());
}

// The picture for the clock: each lasts one duration, one exactly a duration late is replaced, and
// a jump over several skips those a whole duration late.
TEST_F(TheoraBackEndTest, FrameChoiceFollowsTheClock)
{
    const struct {
        int fps;
        uint32_t frame_ms;
        int64_t at_45;       // the picture at 45 ms
        int64_t after_jump;  // then three durations later
    } rows[] = {
        {25, 40, 40, 160},
        {30, 33, 33, 133},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fps);
        MovieRecipe recipe = RedThenBlue(row.fps);
        recipe.audio_codec.clear();
        VideoBuffer_theora movie;
        ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(recipe)), false));
        EXPECT_EQ(movie.GetFrameMs(), row.frame_ms);
        EXPECT_EQ(movie.GetCurrentPlayMs(), 0);
        ASSERT_TRUE(WaitFor([&] { return movie.GetQueuedPictures() >= 10; }));
        movie.Play();
        movie.Draw(state, 10.0);
        EXPECT_EQ(movie.GetCurrentPlayMs(), 0);
        movie.Draw(state, row.frame_ms - 10.0);
        EXPECT_EQ(movie.GetCurrentPlayMs(), row.frame_ms) << "exactly one duration late";
        movie.Draw(state, 45.0 - row.frame_ms);
        EXPECT_EQ(movie.GetCurrentPlayMs(), row.at_45);
        movie.Draw(state, 3.0 * row.frame_ms);
        EXPECT_EQ(movie.GetCurrentPlayMs(), row.after_jump);
    }
}

// Paused at 0.2 s for 2 s of frames the picture stays red; after Play it turns blue 0.3 s of frames
// later.
TEST_F(TheoraBackEndTest, TheClockRunsOnlyWhilePlaying)
{
    VideoBuffer_theora movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), false));
    ASSERT_TRUE(WaitFor([&] { return movie.DecoderFinished(); }));
    for (int i = 0; i < 10; ++i)
        movie.Draw(state, 40.0);
    EXPECT_EQ(movie.GetClockMs(), 0.0f);
    movie.Play();
    PlayUntil(movie, 200.0f);
    movie.Pause();
    const float paused_at = movie.GetClockMs();
    for (int i = 0; i < 50; ++i)
        movie.Draw(state, 40.0);
    EXPECT_EQ(movie.GetClockMs(), paused_at);
    EXPECT_TRUE(IsRed(CentreLuma(movie)));
    EXPECT_NE(movie.GetAudio().source.state(), Audio::Source::State::Playing);
    movie.Play();
    int until_blue = 0;
    while (!IsBlue(CentreLuma(movie)) && until_blue < 60) {
        WaitFor([&] { return movie.GetQueuedPictures() > 0 || movie.DecoderFinished(); });
        movie.Draw(state, 10.0);
        ++until_blue;
    }
    EXPECT_NEAR((500.0f - paused_at) / 10.0f, static_cast<float>(until_blue), 5.0f);

    // Stop rewinds: the clock goes back to 0 and red shows again once it plays.
    movie.Stop();
    EXPECT_EQ(movie.GetClockMs(), 0.0f);
    EXPECT_FALSE(movie.IsAudioStarted());
    movie.Play();
    PlayUntil(movie, 80.0f);
    EXPECT_TRUE(IsRed(CentreLuma(movie)));
}

TEST_F(TheoraBackEndTest, ALoopingMovieStartsOverAndNeverEnds)
{
    VideoBuffer_theora movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), true));
    movie.Play();
    bool blue = false, red_again = false;
    for (int i = 0; i < 60 && !red_again; ++i) {
        WaitFor([&] { return movie.GetQueuedPictures() > 0 || movie.DecoderFinished(); });
        movie.Draw(state, 40.0);
        EXPECT_FALSE(movie.IsFinished());
        blue = blue || IsBlue(CentreLuma(movie));
        red_again = blue && IsRed(CentreLuma(movie));
    }
    EXPECT_TRUE(red_again);
}

// A playing movie that goes while its decoder waits for room (3 s is more than 30 pictures ahead)
// stops that thread with it: the destructor returns only once the thread has ended.
TEST_F(TheoraBackEndTest, ReleasingAPlayingMovieEndsItsDecoderThread)
{
    MovieRecipe recipe = RedThenBlue();
    recipe.seconds = 3.0;
    recipe.tones = {{0.0, 3.0, 440.0, 0.5}};
    const std::string bytes = Testing::MovieBytes(recipe);
    for (const bool stop_first : {false, true}) {
        SCOPED_TRACE(stop_first ? "stopped, then released" : "released while playing");
        auto movie = std::make_unique<VideoBuffer_theora>();
        ASSERT_TRUE(movie->openFromStream(Stream(bytes), false));
        movie->Play();
        for (int i = 0; i < 3; ++i)
            movie->Draw(state, 40.0);
        ASSERT_TRUE(WaitFor([&] { return movie->GetQueuedPictures() >= VideoBuffer_theora::kMaxQueuedFrames - 3; }));
        EXPECT_FALSE(movie->DecoderFinished());
        if (stop_first)
            movie->Stop();
        movie.reset();
    }
}

// A file that is not Ogg, or one cut inside its headers, fails to open at once with one error; the
// unopened back end then does nothing and never ends. Sound without pictures opens and ends.
TEST_F(TheoraBackEndTest, OpeningIsBoundedAndSoundAloneStillPlays)
{
    std::string noise(20000, '\0');
    std::mt19937 random(5);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const std::string movie_bytes = Testing::MovieBytes(RedThenBlue());
    const struct {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"random bytes", noise},
        {"cut inside its headers", movie_bytes.substr(0, 300)},
        {"empty", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::LogCapture log;
        VideoBuffer_theora movie;
        EXPECT_FALSE(movie.openFromStream(Stream(row.bytes, L"movies/noise.ogv"), false));
        EXPECT_EQ(log.Count("failed to start decoding '/movies/noise.ogv'"), 1);
        movie.Play();
        for (int i = 0; i < 5; ++i)
            movie.Draw(state, 40.0);
        EXPECT_FALSE(movie.IsFinished());
        EXPECT_EQ(movie.GetTextureY(), nullptr);
    }

    MovieRecipe sound = RedThenBlue();
    sound.video_codec.clear();
    VideoBuffer_theora movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(sound)), false));
    EXPECT_FALSE(movie.HasVideo());
    EXPECT_TRUE(movie.HasAudio());
    EXPECT_EQ(movie._size, CoreMath::Vector2i(0, 0));
    ASSERT_TRUE(WaitFor([&] { return movie.DecoderFinished(); }));
    movie.Play();
    for (int i = 0; i < 60 && !movie.IsFinished(); ++i)
        movie.Draw(state, 40.0);
    EXPECT_TRUE(movie.IsAudioStarted());
    EXPECT_TRUE(movie.IsFinished());
    EXPECT_EQ(movie.GetTextureY(), nullptr);
}

}  // namespace
}  // namespace theora_back_end
}  // namespace zav
