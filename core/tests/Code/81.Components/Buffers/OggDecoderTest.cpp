#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <ogg/ogg.h>

#include "Code/81.Components/Buffers/VideoBuffer/theora/OggDecoder.h"
#include "Code/81.Components/Buffers/VideoBuffer/theora/OggStreamReader.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Support/MovieWriter.h"
#include "MovieTestHelpers.h"

namespace zav {
// Named, so the helpers do not meet those of other files compiled in the same batch.
namespace ogg_decoder {
namespace {

using Testing::MovieRecipe;
using Testing::WithMovingMark;
using MovieTest::WaitFor;
using namespace std::chrono_literals;

std::string WriteMovie(const MovieRecipe& movie)
{
    std::string bytes = Testing::MovieBytes(movie);
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// 64 x 48 at 25 pictures a second, red for the first half second, then blue, with a tone.
MovieRecipe TheoraMovie(double seconds = 1.0)
{
    MovieRecipe movie = Testing::RedThenBlueAs("ogg");
    movie.seconds = seconds;
    movie.pixel = WithMovingMark(movie.pixel, movie.fps);
    movie.tones = {{0.0, seconds, 440.0, 0.5}};
    return movie;
}

OggDecoder* Start(std::string bytes, uint32_t max_frames = 30)
{
    static int serial = 0;
    auto stream = MakeStream(NFilepath(L"/movies/ogg" + std::to_wstring(++serial) + L".ogv"), std::move(bytes), L"");
    return OggDecoder_Start(OggStreamReader_Open(std::move(stream)), max_frames, kOggYV12, 8192);
}

struct Stopper {
    OggDecoder* decoder;
    ~Stopper() { OggDecoder_Stop(decoder); }
};

// Drains the decoder until its thread is done and both lists are empty.
void TakeAll(OggDecoder* decoder, std::vector<OggVideoFrame*>* pictures, std::vector<OggAudioPacket*>* sound)
{
    ASSERT_TRUE(WaitFor([&] {
        while (OggVideoFrame* frame = OggDecoder_TakeVideo(decoder))
            pictures->push_back(frame);
        while (OggAudioPacket* packet = OggDecoder_TakeAudio(decoder))
            sound->push_back(packet);
        return OggDecoder_IsRunning(decoder) == 0;
    }));
}

TEST(OggDecoder, DecodesTheoraPicturesAndVorbisSound)
{
    OggDecoder* decoder = Start(WriteMovie(TheoraMovie()));
    ASSERT_NE(decoder, nullptr);
    Stopper stop{decoder};
    ASSERT_TRUE(WaitFor([&] { return OggDecoder_IsReady(decoder) == 1; }));
    EXPECT_EQ(OggDecoder_HasVideo(decoder), 1);
    EXPECT_EQ(OggDecoder_HasAudio(decoder), 1);

    std::vector<OggVideoFrame*> pictures;
    std::vector<OggAudioPacket*> sound;
    TakeAll(decoder, &pictures, &sound);
    ASSERT_EQ(pictures.size(), 25u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const OggVideoFrame& p = *pictures[i];
        EXPECT_EQ(p.play_ms, i * 40) << i;
        EXPECT_DOUBLE_EQ(p.fps, 25.0);
        EXPECT_EQ(p.width, 64u);
        EXPECT_EQ(p.height, 48u);
        EXPECT_EQ(p.format, kOggYV12);
        // YV12: luma, then Cr, then Cb; red has a high Cr, blue a high Cb.
        const uint8_t cr = p.pixels[64 * 48 + 8 * 32 + 16];
        const uint8_t cb = p.pixels[64 * 48 + 32 * 24 + 8 * 32 + 16];
        if (i < 12) {
            EXPECT_TRUE(cr > 200 && cb < 128) << "red at " << i;
        } else if (i > 13) {
            EXPECT_TRUE(cb > 200 && cr < 128) << "blue at " << i;
        }
        OggDecoder_FreeVideo(pictures[i]);
    }
    ASSERT_FALSE(sound.empty());
    int64_t frames = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
        EXPECT_EQ(sound[i]->rate, 44100);
        EXPECT_EQ(sound[i]->channels, 2);
        EXPECT_EQ(sound[i]->play_ms, static_cast<uint32_t>(frames * 1000 / 44100)) << i;
        if (i > 0) {
            EXPECT_GT(sound[i]->play_ms, sound[i - 1]->play_ms);
        }
        frames += sound[i]->frames;
    }
    for (OggAudioPacket* packet : sound)
        OggDecoder_FreeAudio(packet);
    EXPECT_NEAR(frames / 44100.0, 1.0, 0.05);
}

TEST(OggDecoder, SoundWithoutPicturesDecodesItsPackets)
{
    MovieRecipe movie = TheoraMovie();
    movie.video_codec.clear();
    OggDecoder* decoder = Start(WriteMovie(movie));
    ASSERT_NE(decoder, nullptr);
    Stopper stop{decoder};
    ASSERT_TRUE(WaitFor([&] { return OggDecoder_IsReady(decoder) == 1; }));
    EXPECT_EQ(OggDecoder_HasVideo(decoder), 0);
    EXPECT_EQ(OggDecoder_HasAudio(decoder), 1);
    std::vector<OggVideoFrame*> pictures;
    std::vector<OggAudioPacket*> sound;
    TakeAll(decoder, &pictures, &sound);
    EXPECT_TRUE(pictures.empty());
    EXPECT_FALSE(sound.empty());
    for (OggAudioPacket* packet : sound)
        OggDecoder_FreeAudio(packet);
}

// The first two header packets of the Theora stream of an Ogg file.
std::vector<std::string> TheoraHeaders(const std::string& ogv)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* to = ogg_sync_buffer(&sync, static_cast<long>(ogv.size()));
    std::copy(ogv.begin(), ogv.end(), to);
    ogg_sync_wrote(&sync, static_cast<long>(ogv.size()));
    std::vector<std::string> headers;
    ogg_page page;
    ogg_stream_state stream;
    bool found = false;
    while (headers.size() < 2 && ogg_sync_pageout(&sync, &page) > 0) {
        if (!found && ogg_page_bos(&page) && page.body_len > 7 && std::string(reinterpret_cast<char*>(page.body) + 1, 6) == "theora") {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            found = true;
        }
        if (!found || ogg_page_serialno(&page) != stream.serialno)
            continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (headers.size() < 2 && ogg_stream_packetout(&stream, &packet) == 1)
            headers.emplace_back(reinterpret_cast<char*>(packet.packet), packet.bytes);
    }
    if (found)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return headers;
}

// Pages with valid checksums: the real identification and comment headers, then a setup header of
// noise and one picture packet.
std::string WithGarbageSetup(const std::string& ogv)
{
    const std::vector<std::string> headers = TheoraHeaders(ogv);
    EXPECT_EQ(headers.size(), 2u);
    std::string setup = "\x82theora";
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i)
        setup.push_back(static_cast<char>(random()));
    const std::string packets[] = {headers.at(0), headers.at(1), setup, std::string(40, '\0')};
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    std::string out;
    ogg_page page;
    for (size_t i = 0; i < std::size(packets); ++i) {
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i].data()));
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0;
        packet.e_o_s = i + 1 == std::size(packets);
        packet.granulepos = i == 3 ? 1 : 0;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_flush(&stream, &page) > 0) {
            out.append(reinterpret_cast<char*>(page.header), page.header_len);
            out.append(reinterpret_cast<char*>(page.body), page.body_len);
        }
    }
    ogg_stream_clear(&stream);
    return out;
}

// Input the thread cannot decode ends it before it is ready, and the decoder then stops running.
TEST(OggDecoder, DamagedInputEndsTheThreadBeforeItIsReady)
{
    const std::string movie = WriteMovie(TheoraMovie());
    std::string noise(20000, '\0');
    std::mt19937 random(3);
    for (char& c : noise)
        c = static_cast<char>(random());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not Ogg", noise},
        {"cut inside the headers", movie.substr(0, 200)},
        {"garbage setup header", WithGarbageSetup(movie)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OggDecoder* decoder = Start(c.bytes);
        ASSERT_NE(decoder, nullptr);
        Stopper stop{decoder};
        EXPECT_TRUE(WaitFor([&] { return OggDecoder_IsRunning(decoder) == 0; }, 1000ms));
        EXPECT_EQ(OggDecoder_IsReady(decoder), 0);
        EXPECT_EQ(OggDecoder_TakeVideo(decoder), nullptr);
    }
}

// Nobody taking pictures holds the thread at the limit; taking lets it go on where it stopped, and
// a stop reaches it while it waits.
TEST(OggDecoder, KeepsAtMostMaxFramesAheadAndStopsWhileWaiting)
{
    const std::string movie = WriteMovie(TheoraMovie(2.0));
    {
        OggDecoder* decoder = Start(movie, 30);
        ASSERT_NE(decoder, nullptr);
        Stopper stop{decoder};
        ASSERT_TRUE(WaitFor([&] { return OggDecoder_VideoCount(decoder) == 30; }));
        uint32_t expected_ms = 0;
        std::vector<OggVideoFrame*> pictures;
        ASSERT_TRUE(WaitFor([&] {
            EXPECT_LE(OggDecoder_VideoCount(decoder), 30u);
            while (OggVideoFrame* frame = OggDecoder_TakeVideo(decoder)) {
                EXPECT_EQ(frame->play_ms, expected_ms);
                expected_ms += 40;
                OggDecoder_FreeVideo(frame);
            }
            return OggDecoder_IsRunning(decoder) == 0 || expected_ms == 50 * 40;
        }));
        EXPECT_EQ(expected_ms, 50u * 40);
    }
    OggDecoder* decoder = Start(movie, 30);
    ASSERT_NE(decoder, nullptr);
    ASSERT_TRUE(WaitFor([&] { return OggDecoder_VideoCount(decoder) == 30; }));
    OggDecoder_Stop(decoder);  // returns only once the waiting thread saw the halt
    OggDecoder_Stop(nullptr);
    EXPECT_EQ(OggDecoder_Start(nullptr, 30, kOggYV12, 8192), nullptr);
}

// A visible picture of odd size at an odd offset: luma cropped from the even offset below it,
// chroma from the halved offset at half the size, rounded down.
TEST(OggDecoder, ConvertersCropAndLayOutThePicture)
{
    constexpr uint32_t kX = 3, kY = 1, kW = 5, kH = 3;
    uint8_t luma[12 * 6], cb[6 * 3], cr[6 * 3];
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            luma[y * 12 + x] = static_cast<uint8_t>(10 * y + x);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            cb[y * 6 + x] = static_cast<uint8_t>(100 + 10 * y + x);
            cr[y * 6 + x] = static_cast<uint8_t>(200 + 10 * y + x);
        }
    const th_ycbcr_buffer planes = {{12, 6, 12, luma}, {6, 3, 6, cb}, {6, 3, 6, cr}};
    const std::vector<uint8_t> luma_part = {2, 3, 4, 5, 6, 12, 13, 14, 15, 16, 22, 23, 24, 25, 26};
    const struct {
        int format;
        std::vector<uint8_t> expected;
    } planar[] = {
        {kOggYV12, {201, 202, 101, 102}},
        {kOggIYUV, {101, 102, 201, 202}},
    };
    for (const auto& c : planar) {
        SCOPED_TRACE(c.format);
        const auto out = OggDecoder_Convert(c.format, planes, kX, kY, kW, kH);
        ASSERT_TRUE(out);
        std::vector<uint8_t> expected = luma_part;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(std::vector<uint8_t>(out.get(), out.get() + expected.size()), expected);
    }

    // Colours: red on the first chroma column of the crop, a light blue on the second.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            luma[y * 12 + x] = x < 4 ? 81 : 180;
    for (int y = 0; y < 3; ++y) {
        cb[y * 6 + 1] = 90, cr[y * 6 + 1] = 240;
        cb[y * 6 + 2] = 200, cr[y * 6 + 2] = 100;
    }
    const std::vector<uint8_t> red = {254, 0, 0}, light = {146, 185, 255};
    for (const int bytes : {3, 4}) {
        SCOPED_TRACE(bytes);
        const auto out = OggDecoder_Convert(bytes == 3 ? kOggRGB : kOggRGBA, planes, kX, kY, kW, kH);
        ASSERT_TRUE(out);
        for (const uint32_t row : {0u, 2u}) {
            for (uint32_t col = 0; col < 4; ++col) {
                const uint8_t* pixel = out.get() + (row * kW + col) * bytes;
                EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3), col < 2 ? red : light) << row << "," << col;
                if (bytes == 4) {
                    EXPECT_EQ(pixel[3], 255);
                }
            }
        }
    }
    EXPECT_FALSE(OggDecoder_Convert(4, planes, kX, kY, kW, kH));
}

}  // namespace
}  // namespace ogg_decoder
}  // namespace zav
