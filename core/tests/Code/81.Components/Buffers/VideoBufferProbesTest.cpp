// Movies probed ahead: the back end kept for a path is taken only with the stream and loop flag it
// was probed for, and its probe is not run again when it opens, errors included.
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferProbes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/80.Obj/Media/NMovie.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Support/AudioGame.h"
#include "Support/LogCapture.h"
#include "Support/MovieWriter.h"
#include "MovieTestHelpers.h"

namespace zav {
namespace {

class VideoBufferProbesTest : public ::testing::Test {
protected:
    Testing::AudioGame audio;
    const NFilepath path{L"movies/intro.webm"};
    std::shared_ptr<NStream> movie =
        MovieTest::StreamOf(Testing::MovieBytes(Testing::MovieRecipe{}), L"movies/intro.webm");
};

TEST_F(VideoBufferProbesTest, TheKeptBackEndGoesOnlyWithItsStreamAndFlag)
{
    const std::shared_ptr<NStream> other = MovieTest::StreamOf(movie->GetData(), L"movies/intro.webm");
    struct Row {
        const char* what;
        std::shared_ptr<NStream> stream;
        bool loop;
        bool taken;
    };
    const Row rows[] = {
        {"the same stream and flag", movie, false, true},
        {"another loop flag", movie, true, false},
        {"another stream of the same bytes", other, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::LogCapture log;
        VideoBufferProbes::Probe(path, movie, false);
        EXPECT_EQ(log.Count("Video frame duration=40ms"), 1);
        std::unique_ptr<VideoBufferAbstract> taken = VideoBufferProbes::Take(path, row.stream, row.loop);
        EXPECT_EQ(taken != nullptr, row.taken);
        // Taken or dropped, it is gone.
        EXPECT_EQ(VideoBufferProbes::Take(path, movie, false), nullptr);
        if (!taken)
            continue;
        ASSERT_TRUE(taken->openFromStream(movie, false));
        EXPECT_EQ(log.Count("Video frame duration=40ms"), 1) << "probed again";
        EXPECT_EQ(taken->_size, CoreMath::Vector2i(64, 48));
    }
    EXPECT_EQ(VideoBufferProbes::Take(NFilepath(L"movies/never.webm"), movie, false), nullptr);
}

TEST_F(VideoBufferProbesTest, AFileThatCannotBeOpenedLogsItsErrorOnce)
{
    Testing::LogCapture log;
    // Its first bytes say WebM, so it is probed; what follows them is noise.
    const std::shared_ptr<NStream> noise =
        MovieTest::StreamOf(std::string("\x1a\x45\xdf\xa3") + std::string(4092, '\x5a'), L"movies/intro.webm");
    VideoBufferProbes::Probe(path, noise, false);
    std::unique_ptr<VideoBufferAbstract> taken = VideoBufferProbes::Take(path, noise, false);
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(taken->openFromStream(noise, false));
    EXPECT_EQ(log.Count("Could not open input data"), 1);
}

}  // namespace
}  // namespace zav
