// The WebM back end on movies written at test time: opening and its failures, the reading
// callbacks, damaged files, sound start-up, pausing, looping and the planes it uploads.
#include "Code/81.Components/Buffers/VideoBuffer/ffmpeg/VideoBuffer_ffmpeg.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Code/80.Obj/Media/NMovie.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Support/AudioGame.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"
#include "Support/MovieWriter.h"
#include "MovieTestHelpers.h"

namespace zav {
namespace {

using Testing::MovieRecipe;
using Testing::RedThenBlue;

std::shared_ptr<NStream> Stream(std::string bytes, const wchar_t* path = L"movies/intro.webm")
{
    return MovieTest::StreamOf(std::move(bytes), path);
}

using MovieTest::CentreLuma;
using MovieTest::IsBlue;
using MovieTest::IsRed;

// Each test makes its movie as a local of the test body, so the movie is destroyed before the
// audio member that it plays through. Keep that order when adding a test.
class FfmpegBackEndTest : public ::testing::Test {
protected:
    // Frames of 40 ms until the movie ends or the frames run out; the frames drawn.
    int PlayToEnd(VideoBuffer_ffmpeg& movie, int frames)
    {
        // The end is tested before each draw, not after the last one. A movie that ends on the
        // final permitted draw therefore returns the same number as one that never ended, so
        // callers compare with less-than and allow a few spare frames.
        for (int i = 0; i < frames; ++i) {
            if (movie.IsFinished())
                return i;
            movie.Draw(state, 40.0);
            EXPECT_LE(movie.GetPacketsReadInLastDraw(), VideoBuffer_ffmpeg::MAX_PACKETS_PER_DRAW);
        }
        return frames;
    }

    Testing::AudioGame audio;
    sMovie state;
};

TEST_F(FfmpegBackEndTest, OpensAWebmAndShowsItsPicturesInTime)
{
    Testing::LogCapture log;
    VideoBuffer_ffmpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), false));
    EXPECT_EQ(movie._size, CoreMath::Vector2i(64, 48));
    EXPECT_EQ(log.Count("Video frame duration=40ms"), 1);
    EXPECT_EQ(movie.GetAudio().format, Audio::BufferFormat::StereoFloat);
    EXPECT_EQ(movie.getFilepath().GetFilepathFromTop(), L"/movies/intro.webm");
    movie.Play();
    // The clock waits for the sound, then runs with the frames drawn.
    int frames = 0;
    // One budget of 100 draws is shared by this loop and the next. If the clock never moves, the
    // loops run out and the colour checks fail instead of the test hanging. The two times, 200 and
    // 800 ms, lie 300 ms either side of the change of colour at 500 ms, so a picture or two of
    // delay does not matter.
    while (movie.GetClockMs() < 200.0f && frames++ < 100)
        movie.Draw(state, 40.0);
    EXPECT_TRUE(IsRed(CentreLuma(movie))) << CentreLuma(movie);
    while (movie.GetClockMs() < 800.0f && frames++ < 100)
        movie.Draw(state, 40.0);
    EXPECT_TRUE(IsBlue(CentreLuma(movie))) << CentreLuma(movie);
    // More than zero means that the movie had not already ended at 800 ms: PlayToEnd returns 0
    // when IsFinished is true before its first draw.
    EXPECT_GT(PlayToEnd(movie, 100), 0);
    EXPECT_TRUE(movie.IsFinished());
}

TEST_F(FfmpegBackEndTest, UnopenedOrFailedOpensHoldNothingAndNeverEnd)
{
    std::string noise(20000, '\0');
    // A fixed seed gives the same bytes on every run, so a failure here can be repeated.
    std::mt19937 random(7);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    MovieRecipe soundOnly = RedThenBlue();
    soundOnly.video_codec.clear();
    struct Row {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const Row rows[] = {
        {"random bytes", noise, "Could not open input data"},
        {"sound only", Testing::MovieBytes(soundOnly), "No video stream found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Empty bytes would be a different case from the one the row names.
        ASSERT_FALSE(row.bytes.empty());
        Testing::LogCapture log;
        VideoBuffer_ffmpeg movie;
        EXPECT_FALSE(movie.openFromStream(Stream(row.bytes), false));
        EXPECT_EQ(log.Count(row.error), 1);
        EXPECT_FALSE(movie.HoldsFFmpegObjects());
        // The recorded state may ask it to play: it decodes and shows nothing and never ends.
        movie.Play();
        for (int i = 0; i < 10; ++i)
            movie.Draw(state, 40.0);
        EXPECT_FALSE(movie.IsFinished());
        EXPECT_EQ(movie.GetTextureY(), nullptr);
    }
}

TEST_F(FfmpegBackEndTest, DamagedFilesPlayWhatTheyCanAndEnd)
{
    // Busy pictures, so that the middle of the file lies well inside its pictures.
    MovieRecipe busy = RedThenBlue();
    busy.pixel = [](double t, int x, int y) -> std::array<uint8_t, 3> {
        // The unsigned factor makes the product wrap at 32 bits, and the shift keeps its top byte,
        // so the value lies in 0 to 255. At time 0, pixel (0, 0) gives 0 and the colour {0, 255,
        // 90}; its neighbour (1, 0) gives 222 and {222, 33, 132}. Such jumps between neighbours
        // compress badly, which makes the file large.
        const auto v = static_cast<uint8_t>((x * 37 + y * 91 + static_cast<int>(t * 1000) * 13) * 2654435761u >> 24);
        return {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v ^ 0x5A)};
    };
    const std::string whole = Testing::MovieBytes(busy);
    // The arithmetic below relies on this size. With at least 20001 bytes the overwritten stretch
    // starts at byte 8976 or later, the unsigned subtraction cannot wrap, and all 2048 bytes fit
    // before the end.
    ASSERT_GT(whole.size(), 20000u);
    std::string overwritten = whole;
    const size_t middle = overwritten.size() / 2 - 1024;
    // The cast keeps the low byte, so the pattern runs 0xA5, 0xA4, 0xA7 and so on, and repeats
    // every 256 bytes.
    for (size_t i = 0; i < 2048; ++i)
        overwritten[middle + i] = static_cast<char>(0xA5 ^ i);
    struct Row {
        const char* what;
        std::string bytes;
    };
    const Row rows[] = {
        {"cut off at two thirds", whole.substr(0, whole.size() * 2 / 3)},
        {"middle 2 KB overwritten", overwritten},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::LogCapture log;
        VideoBuffer_ffmpeg movie;
        // Both kinds of damage leave the front of the file as it was, so opening has to succeed.
        ASSERT_TRUE(movie.openFromStream(Stream(row.bytes), false));
        movie.Play();
        // 50 frames are 2 s for a movie of 1 s; a return of 50 would mean that playback got stuck
        // at the damage.
        EXPECT_LT(PlayToEnd(movie, 50), 50);
        EXPECT_TRUE(movie.IsFinished());
        EXPECT_LE(Testing::ErrorLines(log.Text()).size(), 3u) << log.Text();
    }
}

TEST_F(FfmpegBackEndTest, TheReadingCallbacksStayInsideTheBytes)
{
    const std::string bytes = "0123456789";
    // Holds a pointer into the string above, its size and the read position. The calls below share
    // this one object, so each starts where the last left the position.
    VideoBuffer_ffmpeg::BufferData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
    uint8_t out[16] = {};
    Testing::LogCapture log;
    // Asking for 16 bytes with 10 left gives a short read of 10. Only the next call reports the
    // end, and it does so with AVERROR_EOF, not with 0.
    EXPECT_EQ(VideoBuffer_ffmpeg::my_read_packet(&data, out, 16), 10);
    EXPECT_EQ(VideoBuffer_ffmpeg::my_read_packet(&data, out, 16), AVERROR_EOF);
    EXPECT_EQ(log.Count("my_read_packet: End of buffer (pos=10, size=10)"), 1);
    // The position is already at the end here, so this also shows that a zero size is refused
    // before the end is looked at.
    EXPECT_EQ(VideoBuffer_ffmpeg::my_read_packet(&data, out, 0), AVERROR(EINVAL));
    EXPECT_EQ(VideoBuffer_ffmpeg::my_read_packet(nullptr, out, 4), AVERROR(EINVAL));

    struct Row {
        int64_t offset;
        int whence;
        int64_t result;
        uint64_t pos;  // afterwards
    };
    // The order of the rows matters: the reads above left the position at 10, and each row starts
    // from the one before. Seeking to 10, the end itself, is allowed, but 11 and -1 are refused
    // and leave the position alone. Then 10 - 4 gives 6, and 6 + 2 gives 8. AVSEEK_SIZE answers 10
    // without moving, and the unknown whence leaves 8 as well.
    const Row rows[] = {
        {3, SEEK_SET, 3, 3},   {10, SEEK_SET, 10, 10},        {11, SEEK_SET, -1, 10},       {-1, SEEK_SET, -1, 10},
        {-4, SEEK_END, 6, 6},  {2, SEEK_CUR, 8, 8},           {0, AVSEEK_SIZE, 10, 8},      {0, 7, -1, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.offset << " whence " << row.whence);
        EXPECT_EQ(VideoBuffer_ffmpeg::my_seek(&data, row.offset, row.whence), row.result);
        EXPECT_EQ(data.pos, row.pos);
    }
    EXPECT_EQ(log.Count("my_seek: Invalid new_pos"), 2);
    EXPECT_EQ(log.Count("my_seek: Invalid whence=7"), 1);
}

TEST_F(FfmpegBackEndTest, EverySoundStartsAndEveryClipEnds)
{
    struct Row {
        const char* what;
        std::function<void(MovieRecipe&)> change;
        Audio::BufferFormat format;
    };
    const Row rows[] = {
        {"no sound", [](MovieRecipe& recipe) { recipe.audio_codec.clear(); }, Audio::BufferFormat::MonoFloat},
        {"100 ms of sound", [](MovieRecipe& recipe) { recipe.audio_seconds = 0.1; }, Audio::BufferFormat::StereoFloat},
        {"Opus",
         [](MovieRecipe& recipe) {
             // The libopus encoder takes 48 kHz and some lower rates but not 44.1 kHz, so the rate
             // is set along with the codec.
             recipe.audio_codec = "libopus";
             recipe.sample_rate = 48000;
         },
         Audio::BufferFormat::StereoFloat},
        // In Opus: libvorbisenc leaks in its set-up for six channels.
        {"six channels, heard downmixed",
         [](MovieRecipe& recipe) {
             recipe.channels = 6;
             recipe.audio_codec = "libopus";
             recipe.sample_rate = 48000;
         },
         Audio::BufferFormat::StereoFloat},
        {"mono", [](MovieRecipe& recipe) { recipe.channels = 1; }, Audio::BufferFormat::MonoFloat},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MovieRecipe recipe = RedThenBlue();
        row.change(recipe);
        Testing::CheckCapture log;
        VideoBuffer_ffmpeg movie;
        ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(recipe)), false));
        // The row without sound skips this, so its format is never compared.
        if (movie.HasAudioStream()) {
            EXPECT_EQ(movie.GetAudio().format, row.format);
        }
        movie.Play();
        movie.Draw(state, 40.0);
        // With no sound to wait for, the clock must count the very first frame. With sound its
        // start depends on the preload, so no exact value is expected.
        if (!movie.HasAudioStream()) {
            EXPECT_EQ(movie.GetClockMs(), 40.0f);
        }
        // About 1 s of frames, and a few for the sound's lead.
        EXPECT_LT(PlayToEnd(movie, 40), 40);
        EXPECT_TRUE(movie.IsFinished());
        EXPECT_EQ(log.Count("_frames_audio.size() == 1"), 0);
        EXPECT_EQ(log.Checks(), 0);
    }
}

TEST_F(FfmpegBackEndTest, APauseHoldsThePictureAndTheClock)
{
    VideoBuffer_ffmpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), false));
    movie.Play();
    int frames = 0;
    while (movie.GetClockMs() < 200.0f && frames++ < 100)
        movie.Draw(state, 40.0);
    // If the loop above ran out while the clock still waited for the sound, the clock would stand
    // still anyway and the checks below would prove nothing about the pause.
    ASSERT_TRUE(movie.IsAudioStarted());
    movie.Pause();
    const float paused_at = movie.GetClockMs();
    Testing::LogCapture log;
    // 2 s of frames, twice the length of the movie: a clock that kept running would have left red
    // long before the end of this loop.
    for (int i = 0; i < 50; ++i)
        movie.Draw(state, 40.0);
    EXPECT_EQ(movie.GetClockMs(), paused_at);
    EXPECT_TRUE(IsRed(CentreLuma(movie)));
    // Logged once, not every paused frame.
    EXPECT_EQ(log.Count("update: PlayState=4"), 1);
    movie.Play();
    // Counts draws of 10 ms, finer than a picture. Paused at exactly 200 ms, blue is due after
    // (500 - 200) / 10 = 30 draws, and 25 to 35 pass.
    int until_blue = 0;
    while (!IsBlue(CentreLuma(movie)) && until_blue < 50) {
        movie.Draw(state, 10.0);
        ++until_blue;
    }
    // Blue from 0.5 s of movie time: 0.3 s of frames after a pause at 0.2 s, within 0.05 s.
    EXPECT_NEAR((500.0f - paused_at) / 10.0f, static_cast<float>(until_blue), 5.0f);
}

TEST_F(FfmpegBackEndTest, ALoopingMovieRewindsAndNeverEnds)
{
    Testing::LogCapture log;
    VideoBuffer_ffmpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(RedThenBlue())), true));
    movie.Play();
    bool sawBlue = false;
    bool redAfterLoop = false;
    // 75 frames are 3 s, enough for the 1 s movie to start over even with the wait for its sound.
    for (int i = 0; i < 75; ++i) {
        movie.Draw(state, 40.0);
        EXPECT_FALSE(movie.IsFinished());
        const int luma = CentreLuma(movie);
        sawBlue = sawBlue || IsBlue(luma);
        // The first pass also begins in red, so red counts only once blue has been seen and the
        // rewind has been logged.
        if (log.Count("Resetting video for looping") > 0 && sawBlue && IsRed(luma))
            redAfterLoop = true;
    }
    EXPECT_GE(log.Count("Resetting video for looping"), 1);
    EXPECT_TRUE(redAfterLoop);
}

TEST_F(FfmpegBackEndTest, PaddedPlaneRowsAreNotSheared)
{
    MovieRecipe recipe = RedThenBlue();
    // 66 is no multiple of the usual row alignment, so the decoder pads its rows. A copy that took
    // the padding for pixels would shift each row further than the one above and slant the
    // stripes.
    recipe.width = 66;
    recipe.height = 50;
    recipe.audio_codec.clear();
    // Vertical stripes 6 pixels wide.
    recipe.pixel = [](double, int x, int) -> std::array<uint8_t, 3> {
        return (x / 6) % 2 ? std::array<uint8_t, 3>{255, 255, 255} : std::array<uint8_t, 3>{0, 0, 0};
    };
    VideoBuffer_ffmpeg movie;
    ASSERT_TRUE(movie.openFromStream(Stream(Testing::MovieBytes(recipe)), false));
    movie.Play();
    // A step of 0 ms must already show the first picture, since the texture is read straight after
    // it.
    movie.Draw(state, 0.0);
    const std::span<const uint8_t> luma = movie.GetTextureY()->GetImageData()->data();
    // Exactly width times height, so the padding is gone and the index y * 66 + x below is valid.
    ASSERT_EQ(luma.size(), 66u * 50u);
    // Every row shows the stripes in the same columns.
    for (int y = 0; y < 50; ++y)
        for (int x = 1; x < 65; x += 6) {
            const bool light = (x / 6) % 2;
            // x runs 1, 7, 13 and so on, one per stripe, and the sample is taken two columns on,
            // near the middle, because lossy coding blurs the edges. For x = 7 the stripe is 7 / 6
            // = 1, so white, and column 9 is read from the white columns 6 to 11.
            const int value = luma[static_cast<size_t>(y * 66 + x + 2)];
            ASSERT_EQ(value > 128, light) << x << ", " << y << ": " << value;
        }
}

}  // namespace
}  // namespace zav
