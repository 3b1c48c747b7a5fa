// The parts every movie back end shares: the three plane textures, their drawing through the movie
// program with its chroma key, the sound queue's buffer pool, and the choice of back end by name.
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Code/80.Obj/Media/NMovie.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferFactory.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferImpl.h"
#include "Code/81.Components/Buffers/VideoBuffer/ffmpeg/VideoBuffer_ffmpeg.h"
#include "Code/81.Components/Buffers/VideoBuffer/mpeg/VideoBuffer_mpeg.h"
#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Support/AudioGame.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/RenderHost.h"

namespace zav {
namespace {

using Testing::RenderHost;

// The shared part alone, drawn straight into a target under a matrix of the test's choice.
class PlaneBuffer : public VideoBufferAbstract {
public:
    bool openFromStream(std::shared_ptr<NStream>, bool) override { return false; }
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    bool IsFinished() override { return false; }
    void Draw(sMovie&, double) override {}

    // Every plane one value.
    void Fill(uint8_t y, uint8_t cb, uint8_t cr)
    {
        const std::vector<uint8_t> luma(static_cast<size_t>(_size.x() * _size.y()), y);
        const CoreMath::Vector2i half(_size.x() / 2, _size.y() / 2);
        const std::vector<uint8_t> blue(static_cast<size_t>(half.x() * half.y()), cb);
        const std::vector<uint8_t> red(blue.size(), cr);
        update_byte_texture(*_texture_y, luma.data(), _size);
        update_byte_texture(*_texture_cb, blue.data(), half);
        update_byte_texture(*_texture_cr, red.data(), half);
    }
    void DrawAt(sMovie& state, const glm::mat4& matrix, const glm::vec4& colour)
    {
        _impl->Render(state, matrix, _size, *_texture_y, *_texture_cb, *_texture_cr, colour, {});
    }
};

class VideoBufferTest : public Test::GlTest {};

TEST_F(VideoBufferTest, InitMakesThePlanesAtTheVideoSizeAndHalfAndRefusesAZeroSide)
{
    for (const CoreMath::Vector2i size : {CoreMath::Vector2i(0, 480), CoreMath::Vector2i(640, 0)}) {
        PlaneBuffer buffer;
        EXPECT_FALSE(buffer.Init(size));
        EXPECT_EQ(buffer.GetTextureY(), nullptr);
    }
    PlaneBuffer buffer;
    ASSERT_TRUE(buffer.Init({641, 361}));
    EXPECT_EQ(buffer.GetTextureY()->getSize(), CoreMath::Vector2i(641, 361));
    EXPECT_EQ(buffer.GetTextureCb()->getSize(), CoreMath::Vector2i(320, 180));
    EXPECT_EQ(buffer.GetTextureCr()->getSize(), CoreMath::Vector2i(320, 180));
}

TEST_F(VideoBufferTest, APlaneIsCroppedToItsTextureAndANarrowerOneIsRefused)
{
    PlaneBuffer buffer;
    ASSERT_TRUE(buffer.Init({641, 4}));
    Texture& luma = *buffer.GetTextureY();
    std::vector<uint8_t> wide(656 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 656; ++x)
            wide[static_cast<size_t>(y * 656 + x)] = static_cast<uint8_t>(x * 7 + y * 3);
    Testing::CheckCapture capture;
    VideoBufferAbstract::update_byte_texture(luma, wide.data(), {656, 4});
    EXPECT_EQ(capture.Checks(), 0);
    const auto expectPicture = [&luma] {
        const std::span<const uint8_t> bytes = luma.GetImageData()->data();
        ASSERT_EQ(bytes.size(), 641u * 4u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 641; ++x)
                ASSERT_EQ(bytes[static_cast<size_t>(y * 641 + x)], static_cast<uint8_t>(x * 7 + y * 3))
                    << x << ", " << y;
    };
    expectPicture();

    const std::vector<uint8_t> narrow(640 * 4, 9);
    VideoBufferAbstract::update_byte_texture(luma, narrow.data(), {640, 4});
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(capture.Count("texture_dimensions.x() <= frame_size.x"), 1);
    expectPicture();
    const std::vector<uint8_t> low(641 * 3, 9);
    VideoBufferAbstract::update_byte_texture(luma, low.data(), {641, 3});
    EXPECT_EQ(capture.Count("texture_dimensions.y() <= frame_size.y"), 1);
    expectPicture();
}

// The planes count once at the size they were made for, whatever frames pass through them, and go
// when the movie does.
TEST_F(VideoBufferTest, ThePlanesCountOnceInTheMemoryBudget)
{
    ProcessMemoryCounts();
    const uint64_t before = GetMemoryUsedBytes();
    {
        PlaneBuffer buffer;
        ASSERT_TRUE(buffer.Init({64, 48}));
        ProcessMemoryCounts();
        const uint64_t planes = buffer.GetTextureY()->getMemorySize() + buffer.GetTextureCb()->getMemorySize() +
                                buffer.GetTextureCr()->getMemorySize();
        // At least one byte a sample of Y' at full size and Cb and Cr at half size.
        EXPECT_GE(planes, 64u * 48u + 2u * 32u * 24u);
        EXPECT_EQ(GetMemoryUsedBytes(), before + planes);
        for (int frame = 0; frame < 5; ++frame)
            buffer.Fill(static_cast<uint8_t>(16 + frame), 128, 128);
        ProcessMemoryCounts();
        EXPECT_EQ(GetMemoryUsedBytes(), before + planes);

        ASSERT_TRUE(buffer.Init({32, 24}));
        ProcessMemoryCounts();
        EXPECT_EQ(GetMemoryUsedBytes(), before + buffer.GetTextureY()->getMemorySize() +
                                            buffer.GetTextureCb()->getMemorySize() +
                                            buffer.GetTextureCr()->getMemorySize());
        EXPECT_LT(GetMemoryUsedBytes(), before + planes);
    }
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes(), before);
}

TEST_F(VideoBufferTest, PlanesDrawAsVideoRangeColourAndTheChromaKeyCutsOrKeepsThem)
{
    RenderHost host({64, 64});
    RenderBuffer& target = *host.Render().GetBufferMain();
    const CoreMath::Colour clear(0, 0, 255, 255);
    struct Row {
        const char* what;
        bool fill;  // else drawn right after Init
        uint8_t y, cb, cr;
        bool key;
        CoreMath::Colour keyColour;
        float similarity, smoothness, spill;
        bool debug;
        float alpha;
        // Expected channels, each within tolerance; discarded shows the clear colour.
        glm::ivec4 expected;
        int tolerance;
    };
    const CoreMath::Colour green(0, 255, 0, 255);
    const Row rows[] = {
        {"before any upload: video black, not green", false, 0, 0, 0, false, green, 0, 0, 0, false, 1, {4, 4, 4, 255}, 4},
        {"Y 235, neutral chroma: white", true, 235, 128, 128, false, green, 0, 0, 0, false, 1, {255, 255, 255, 255}, 5},
        {"Y 16, neutral chroma: black", true, 16, 128, 128, false, green, 0, 0, 0, false, 1, {0, 0, 0, 255}, 5},
        {"the key's own chroma is discarded", true, 120, 43, 21, true, green, 0.002f, 0.1f, 0.1f, false, 1,
         {0, 0, 255, 255}, 0},
        {"the debug view draws the distance in grey", true, 120, 128, 128, true, green, 0.0f, 0.0f, 0.0f, true, 1,
         {137, 137, 137, 255}, 3},
        {"a hard key (smoothness and spill 0) leaves others unchanged", true, 81, 90, 240, true, green, 0.1f, 0.0f,
         0.0f, false, 1, {255, 0, 0, 255}, 6},
        {"object alpha 128 halves the alpha", true, 235, 128, 128, false, green, 0, 0, 0, false, 128.0f / 255.0f,
         {255, 255, 255, 128}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PlaneBuffer buffer;
        ASSERT_TRUE(buffer.Init({16, 16}));
        if (row.fill)
            buffer.Fill(row.y, row.cb, row.cr);
        sMovie state;
        // Written as drawn, so the alpha can be read back.
        state.GetComponent<CRenderable>().blendMode = BlendMode::BlendNone();
        state.chromakey_use = row.key;
        state.chromakey = row.keyColour;
        state.similarity = row.similarity;
        state.smoothness = row.smoothness;
        state.spill = row.spill;
        state.chromakey_debug = row.debug;
        target.BindAndClear(clear);
        buffer.DrawAt(state, target.GetPixelProjection(), glm::vec4(1.0f, 1.0f, 1.0f, row.alpha));
        const glm::ivec4 pixel = RenderHost::TargetPixel(target, 8, 8);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], row.expected[i], row.tolerance) << "channel " << i;
    }
    host.Render().ApplyBlendMode(BlendMode::BlendAlpha());
}

class VideoAudioQueueTest : public ::testing::Test {
protected:
    Testing::AudioGame audio;
};

TEST_F(VideoAudioQueueTest, PlayedBuffersAreReusedAndOnlyAFullQueueGrowsThePool)
{
    PlaneBuffer buffer;
    VideoBufferAbstract::AudioBlock& block = buffer.GetAudio();
    ASSERT_NE(block.source.id(), 0u) << "no audio context";
    block.channels = 1;
    block.sample_rate = 44100;
    buffer.UpdateAudioFormat();
    EXPECT_EQ(block.format, Audio::BufferFormat::MonoFloat);
    block.samples.assign(441, 0.25f);

    Testing::CheckCapture capture;
    buffer.audio_queue_new_sample(0);
    EXPECT_EQ(capture.Count("sample_to_queue_length > 0"), 1);
    EXPECT_TRUE(block.buffers.empty());

    buffer.audio_queue_new_sample(441);
    EXPECT_EQ(block.buffers.size(), 1u);
    // The first is still queued: a second one is made.
    buffer.audio_queue_new_sample(441);
    EXPECT_EQ(block.buffers.size(), 2u);
    EXPECT_TRUE(block.free_buffer_ids.empty());

    block.source.play();
    ASSERT_TRUE(Testing::WaitFor([&] { return block.source.buffersProcessed() >= 1; }));
    buffer.audio_queue_new_sample(441);
    EXPECT_EQ(block.buffers.size(), 2u);
    EXPECT_EQ(capture.Checks(), 1);

    block.channels = 2;
    buffer.UpdateAudioFormat();
    EXPECT_EQ(block.format, Audio::BufferFormat::StereoFloat);
}

TEST(VideoBufferFactory, TheNamePicksTheBackEnd)
{
    struct Row {
        const wchar_t* path;
        const std::type_info& kind;
    };
    const Row rows[] = {
        {L"movies/a.webm", typeid(VideoBuffer_ffmpeg)}, {L"Movies/Intro.WEBM", typeid(VideoBuffer_ffmpeg)},
        {L"movies/x.webm.ogv", typeid(VideoBuffer_ffmpeg)}, {L"movies/a.ogv", typeid(VideoBuffer_theora)},
        {L"movies/a.mpg", typeid(VideoBuffer_mpeg)},        {L"movies/a", typeid(VideoBuffer_mpeg)},
    };
    for (const Row& row : rows) {
        std::unique_ptr<VideoBufferAbstract> target = std::make_unique<VideoBuffer_mpeg>();
        const VideoBufferAbstract* old = target.get();
        CreateVideoBuffer(target, NFilepath(row.path));
        ASSERT_TRUE(target);
        EXPECT_NE(target.get(), old);
        const VideoBufferAbstract& made = *target;
        EXPECT_EQ(typeid(made), row.kind);
    }
}

}  // namespace
}  // namespace zav
