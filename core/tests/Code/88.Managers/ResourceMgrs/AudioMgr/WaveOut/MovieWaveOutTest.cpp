// Movie sound as the player hears it, recorded by OpenAL Soft's wave writer: an MPEG-1 and a Theora
// movie, each with one steady tone, drawn frame by frame at the pace of real frames.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Code/80.Obj/Media/NMovie.h"
#include "Code/81.Components/Buffers/VideoBuffer/mpeg/VideoBuffer_mpeg.h"
#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Support/AudioFiles.h"
#include "Support/AudioGame.h"
#include "Support/MovieWriter.h"
#include "WaveOutFile.h"

namespace zav {
namespace {

using Clock = std::chrono::steady_clock;

TEST(MovieWaveOut, TheToneIsOneRunAsLongAsTheMovie)
{
    struct Row {
        const char* what;
        const char* format;
        const char* video;
        const char* audio;
        double seconds;
        std::function<std::unique_ptr<VideoBufferAbstract>()> make;
        const wchar_t* path;
    };
    const Row rows[] = {
        {"MPEG-1", "mpeg", "mpeg1video", "mp2", 2.0, [] { return std::make_unique<VideoBuffer_mpeg>(); },
         L"movies/tone.mpg"},
        {"Theora", "ogg", "libtheora", "libvorbis", 1.0, [] { return std::make_unique<VideoBuffer_theora>(); },
         L"movies/tone.ogv"},
    };
    const std::string& wave = Testing::WaveOutFile();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::MovieRecipe recipe;
        recipe.format = row.format;
        recipe.video_codec = row.video;
        recipe.audio_codec = row.audio;
        recipe.seconds = row.seconds;
        // A mark that moves on each picture, so no encoder leaves a picture out.
        recipe.pixel = [](double t, int x, int y) {
            if (y < 2 && x / 2 == static_cast<int>(t * 25 + 0.5) % 16)
                return std::array<uint8_t, 3>{255, 255, 255};
            return std::array<uint8_t, 3>{90, 90, 90};
        };
        recipe.tones = {{0.0, row.seconds, 440.0, 0.5}};
        {
            Testing::AudioGame audio;
            ASSERT_TRUE(CAudioMgr::IsReady());
            auto stream = std::make_shared<NStream>();
            stream->Set(Testing::MovieBytes(recipe), NFilepath(row.path));
            const std::unique_ptr<VideoBufferAbstract> movie = row.make();
            ASSERT_TRUE(movie->openFromStream(stream, false));
            sMovie state;
            movie->Play();
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < 200 && !movie->IsFinished(); ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * i));
                movie->Draw(state, 40.0);
            }
            ASSERT_TRUE(movie->IsFinished());
            // What is still queued plays out, then a little silence.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        const Testing::ReadAudio written = Testing::ReadAudioFile(wave);
        ASSERT_GT(written.channels, 0);
        const std::vector<Testing::WaveSegment> segments =
            Testing::LoudSegments(written, 0.01f, static_cast<std::size_t>(written.rate) / 50);
        std::string found;
        for (const Testing::WaveSegment& segment : segments)
            found += std::to_string(segment.first) + ".." + std::to_string(segment.last) + " ";
        // No gap of 20 ms or more inside it.
        ASSERT_EQ(segments.size(), 1u) << found;
        EXPECT_NEAR(segments[0].Seconds(written.rate), row.seconds, 0.1);
    }
}

}  // namespace
}  // namespace zav
