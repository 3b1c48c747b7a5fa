/*
 * Turns movie recipes into byte strings, opens a decoder on them, and checks what it reports and
 * hands out. Delivered registers itself with the decoder as the callbacks' user pointer, so each
 * decode(seconds) step appends the pictures and sound blocks that fell due, and the tests then
 * compare their times, colours and sizes with the recipe. Callbacks have to be attached before the
 * first step whose output matters. The byte string is a local declared before the decoder, so it
 * is destroyed after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Mpeg/Decoder.h"
#include "Support/MovieWriter.h"

namespace zav {
namespace {

using Testing::MovieRecipe;
using Testing::WithMovingMark;

// One second of 64 x 48 at 25 pictures a second, red for the first half, then blue, with a tone.
MovieRecipe RedThenBlue()
{
    MovieRecipe movie = Testing::RedThenBlueAs("mpeg");
    movie.pixel = WithMovingMark(movie.pixel, movie.fps);
    return movie;
}

std::string Bytes(const MovieRecipe& movie)
{
    std::string bytes = Testing::MovieBytes(movie);
    // EXPECT rather than ASSERT, because a fatal check can't be used in a function that returns a
    // value.
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

std::unique_ptr<Mpeg::Decoder> Open(const std::string& bytes)
{
    return Mpeg::Decoder::Create(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Attach gives the decoder this object's address, so it must neither move nor go away while decode
// may still run.
struct Delivered {
    struct Picture {
        double time;
        // Later checks read only the plane sizes from this copy; the pixel values are taken while
        // the callback runs.
        Mpeg::Frame frame;
        uint8_t y, cb, cr;  // the picture's centre
    };
    std::vector<Picture> pictures;
    std::vector<Mpeg::Samples> blocks;

    void Attach(Mpeg::Decoder& decoder)
    {
        decoder.setVideoCallback(
            [](Mpeg::Decoder*, const Mpeg::Frame* frame, void* user) {
                // Rows are plane.width apart, which may exceed the picture's width. At width 64
                // the centre (32, 24) is byte 24 * 64 + 32 = 1568.
                const auto at = [](const Mpeg::Plane& plane, uint32_t x, uint32_t y) { return plane.data[y * plane.width + x]; };
                static_cast<Delivered*>(user)->pictures.push_back(
                    {frame->time, *frame, at(frame->y, 32, 24), at(frame->cb, 16, 12), at(frame->cr, 16, 12)});
            },
            this);
        decoder.setAudioCallback(
            [](Mpeg::Decoder*, const Mpeg::Samples* samples, void* user) { static_cast<Delivered*>(user)->blocks.push_back(*samples); },
            this);
    }
};

// Chroma is neutral at 128: pure red has Cr near 240 and Cb near 90, and blue roughly the reverse.
bool IsRed(const Delivered::Picture& p)
{
    return p.cr > 200 && p.cb < 128;
}

bool IsBlue(const Delivered::Picture& p)
{
    return p.cb > 200 && p.cr < 128;
}

// Names are trace labels only; the decoder sees just the bytes. Other formats still give a
// decoder, but one of size 0 x 0, while null data gives none.
TEST(MpegDecoder, ReportsTheStreamOnlyForMpeg1Video)
{
    MovieRecipe webm = Testing::RedThenBlueAs("webm");
    webm.pixel = WithMovingMark(webm.pixel, webm.fps);
    MovieRecipe mpeg2 = RedThenBlue();
    mpeg2.format = "vob";
    mpeg2.video_codec = "mpeg2video";
    const struct {
        const char* name;
        MovieRecipe movie;
        int width, height;
        double fps;
        int rate;
    } cases[] = {
        {"intro.mpg", RedThenBlue(), 64, 48, 25.0, 44100},
        {"fake.mpg", webm, 0, 0, 0.0, -1},
        {"mpeg2.mpg", mpeg2, 0, 0, 0.0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Bytes(c.movie);
        const auto decoder = Open(bytes);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->width(), c.width);
        EXPECT_EQ(decoder->height(), c.height);
        // The 0.0 and -1 in the refused rows are placeholders that are never compared.
        if (c.width > 0) {
            EXPECT_DOUBLE_EQ(decoder->frameRate(), c.fps);
            EXPECT_EQ(decoder->sampleRate(), c.rate);
            EXPECT_EQ(decoder->numVideoStreams(), 1);
            EXPECT_EQ(decoder->numAudioStreams(), 1);
        }
    }
    EXPECT_EQ(Mpeg::Decoder::Create(nullptr, 0), nullptr);
}

// A second of pictures and sound comes out in 25 steps of one picture each, in time order and with
// sound ahead by the lead time; the end of the data ends the decoder or starts it over.
TEST(MpegDecoder, StepsHandOutWhatFallsDueAndLoopOrEnd)
{
    const std::string bytes = Bytes(RedThenBlue());
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        const auto decoder = Open(bytes);
        ASSERT_NE(decoder, nullptr);
        Delivered got;
        got.Attach(*decoder);
        decoder->setLoop(loop);
        // With the clock still at 0, not even the picture timed 0.0 is due.
        decoder->decode(0.0);
        EXPECT_TRUE(got.pictures.empty());
        EXPECT_TRUE(got.blocks.empty());

        decoder->setAudioLeadTime(0.2);
        for (int i = 0; i < 25; ++i) {
            decoder->decode(0.04);
            // After step i the clock is at (i + 1) * 0.04 and the newest picture is the one timed
            // i * 0.04. Stopping here on failure also keeps back() off an empty vector.
            ASSERT_EQ(got.pictures.size(), static_cast<size_t>(i + 1)) << "step " << i;
            EXPECT_NEAR(got.pictures.back().time, i * 0.04, 1e-9);
            // Sound runs up to the lead time ahead of the clock, and never behind it.
            ASSERT_FALSE(got.blocks.empty());
            const Mpeg::Samples& last = got.blocks.back();
            EXPECT_LT(last.time, (i + 1) * 0.04 + 0.2);
            // The sound must reach within one block of clock plus lead, capped at the movie's one
            // second. At i = 0 that is 0.24 - 0.026, about 0.214; from i = 19 on it is about
            // 0.974.
            EXPECT_GE(last.time + last.count / 44100.0, std::min((i + 1) * 0.04 + 0.2, 1.0) - 1152 / 44100.0);
        }
        for (const auto& p : got.pictures) {
            // Planes may be padded beyond 64 x 48, so widths are lower bounds; chroma has half the
            // size each way.
            EXPECT_GE(p.frame.y.width, 64u);
            EXPECT_GE(p.frame.y.height, 48u);
            EXPECT_GE(p.frame.cb.width, 32u);
            EXPECT_EQ(p.frame.cb.height, 24u);
            EXPECT_GE(p.frame.cr.width, 32u);
            EXPECT_EQ(p.frame.cr.height, 24u);
        }
        EXPECT_TRUE(IsRed(got.pictures[0]));
        // The colour changes at 0.5 s, between pictures 12 and 13, so the checks stay clear of
        // both.
        EXPECT_TRUE(IsRed(got.pictures[11]));
        EXPECT_TRUE(IsBlue(got.pictures[14]));
        EXPECT_TRUE(IsBlue(got.pictures[24]));
        for (size_t b = 0; b < got.blocks.size(); ++b) {
            // Times keep rising when looping too, so no block of the second round may have come
            // yet.
            EXPECT_NEAR(got.blocks[b].time, b * 1152 / 44100.0, 1e-9);
            if (b + 1 < got.blocks.size()) {
                EXPECT_EQ(got.blocks[b].count, 1152u);
            }
        }
        // The end is known on the step that hands out the last picture, not one later.
        EXPECT_EQ(decoder->hasEnded(), !loop);

        decoder->decode(0.04);
        if (loop) {
            ASSERT_EQ(got.pictures.size(), 26u);
            EXPECT_EQ(got.pictures.back().time, 0.0);
            EXPECT_TRUE(IsRed(got.pictures.back()));
            for (int i = 0; i < 60; ++i)
                decoder->decode(0.04);
            EXPECT_FALSE(decoder->hasEnded());
            // One picture a step would make 26 + 60 = 86; the bound leaves some slack where the
            // rounds join.
            EXPECT_GT(got.pictures.size(), 80u);
        } else {
            EXPECT_EQ(got.pictures.size(), 25u);
            EXPECT_TRUE(decoder->hasEnded());
        }
    }
}

TEST(MpegDecoder, MonoSoundIsDuplicatedIntoBothChannels)
{
    MovieRecipe mono = RedThenBlue();
    mono.channels = 1;
    const std::string bytes = Bytes(mono);
    const auto decoder = Open(bytes);
    ASSERT_NE(decoder, nullptr);
    Delivered got;
    got.Attach(*decoder);
    decoder->decode(0.5);
    ASSERT_FALSE(got.blocks.empty());
    float loudest = 0.0f;
    for (const auto& block : got.blocks) {
        for (uint32_t i = 0; i < block.count; ++i) {
            ASSERT_EQ(block.interleaved[2 * i], block.interleaved[2 * i + 1]);
            loudest = std::max(loudest, block.interleaved[2 * i]);
        }
    }
    // Silence would also pass the equality check, so a real tone must have been heard.
    EXPECT_GT(loudest, 0.3f);
}

}  // namespace
}  // namespace zav
