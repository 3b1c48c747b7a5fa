/*
 * Encodes generated pictures and tones into a movie file through FFmpeg. WriteMovie opens an
 * encoder for each stream the recipe names, writes the header, then keeps writing to whichever
 * stream is behind in time until both are flushed, and ends with the trailer. Each picture or
 * block of samples is computed from its time alone and goes through Encode, which moves finished
 * packets to the muxer. MovieBytes runs the same path on a temporary file. The recipe helpers only
 * fill in data and picture functions.
 */
#include "MovieWriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace zav::Testing {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One stream's encoding state. A null ctx means the recipe leaves the stream out. next_pts counts
// in the encoder's time base: pictures for video, samples for audio.
struct Encoder {
    AVCodecContext* ctx = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    int64_t next_pts = 0;
    bool done = false;
};

// Both calls accept null, so an encoder that was never opened, or only partly, can be passed. The
// stream is not freed here because it belongs to the output context.
void FreeEncoder(Encoder& encoder)
{
    avcodec_free_context(&encoder.ctx);
    av_frame_free(&encoder.frame);
}

// Returns false in every case, so callers can write "result >= 0 || Fail(...)". FFmpeg error codes
// are negative; with the default 0 only the given words are printed.
bool Fail(const char* what, int code = 0)
{
    char text[128] = {};
    if (code < 0)
        av_strerror(code, text, sizeof(text));
    std::fprintf(stderr, "movie writer: %s %s\n", what, text);
    return false;
}

// Sends the frame (null flushes) and writes every packet the encoder gives back.
bool Encode(AVFormatContext* output, Encoder& encoder, AVFrame* frame)
{
    // One frame in may give no packet or several, as encoders hold frames back; hence the loop
    // below.
    int result = avcodec_send_frame(encoder.ctx, frame);
    if (result < 0)
        return Fail("send frame", result);
    AVPacket* packet = av_packet_alloc();
    while (true) {
        result = avcodec_receive_packet(encoder.ctx, packet);
        // EAGAIN means the encoder wants another frame, EOF that a flush has given up its last
        // packet. Both end this call normally.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            av_packet_free(&packet);
            return Fail("receive packet", result);
        }
        // The muxer may choose its own time base when the header is written. With 1/1000 there,
        // picture 3 at 25 fps goes from 3 to 120.
        av_packet_rescale_ts(packet, encoder.ctx->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round.
        result = av_interleaved_write_frame(output, packet);
        if (result < 0) {
            av_packet_free(&packet);
            return Fail("write packet", result);
        }
    }
    av_packet_free(&packet);
    return true;
}

bool OpenVideo(const MovieRecipe& recipe, AVFormatContext* output, Encoder& encoder)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.video_codec.c_str());
    if (!codec)
        return Fail("no video encoder");
    encoder.stream = avformat_new_stream(output, nullptr);
    encoder.ctx = avcodec_alloc_context3(codec);
    encoder.ctx->width = recipe.width;
    encoder.ctx->height = recipe.height;
    encoder.ctx->time_base = AVRational{1, recipe.fps};
    encoder.ctx->framerate = AVRational{recipe.fps, 1};
    encoder.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame at least once per second of video.
    encoder.ctx->gop_size = recipe.fps;
    encoder.ctx->bit_rate = recipe.video_bit_rate;
    // Without B-frames the packets leave the encoder in the order the pictures are shown.
    if (recipe.video_codec == "mpeg1video")
        encoder.ctx->max_b_frames = 0;
    // Containers with this flag keep the codec headers in the file header, not in the packets. The
    // encoder must know before it is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(encoder.ctx, codec, nullptr);
    if (result < 0)
        return Fail("open video encoder", result);
    // Copied after opening, because the encoder fills in its header data only then.
    avcodec_parameters_from_context(encoder.stream->codecpar, encoder.ctx);
    // A wish to the muxer; Encode reads the value that holds after the header.
    encoder.stream->time_base = encoder.ctx->time_base;
    encoder.stream->avg_frame_rate = encoder.ctx->framerate;
    encoder.frame = av_frame_alloc();
    encoder.frame->format = AV_PIX_FMT_YUV420P;
    encoder.frame->width = recipe.width;
    encoder.frame->height = recipe.height;
    result = av_frame_get_buffer(encoder.frame, 0);
    return result >= 0 || Fail("video frame", result);
}

bool OpenAudio(const MovieRecipe& recipe, AVFormatContext* output, Encoder& encoder)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.audio_codec.c_str());
    if (!codec)
        return Fail("no audio encoder");
    encoder.stream = avformat_new_stream(output, nullptr);
    encoder.ctx = avcodec_alloc_context3(codec);
    // Takes the first sample format the encoder lists, which WriteAudioFrame must be able to fill:
    // float or 16-bit, planar or interleaved.
    encoder.ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    encoder.ctx->sample_rate = recipe.sample_rate;
    av_channel_layout_default(&encoder.ctx->ch_layout, recipe.channels);
    encoder.ctx->bit_rate = recipe.channels > 2 ? 320000 : 96000;
    encoder.ctx->time_base = AVRational{1, recipe.sample_rate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(encoder.ctx, codec, nullptr);
    if (result < 0)
        return Fail("open audio encoder", result);
    avcodec_parameters_from_context(encoder.stream->codecpar, encoder.ctx);
    encoder.stream->time_base = encoder.ctx->time_base;
    encoder.frame = av_frame_alloc();
    encoder.frame->format = encoder.ctx->sample_fmt;
    encoder.frame->sample_rate = recipe.sample_rate;
    av_channel_layout_copy(&encoder.frame->ch_layout, &encoder.ctx->ch_layout);
    // Encoders with a fixed block size take just that many samples per frame. A size of 0 means
    // the encoder sets no such size, and 1024 is used.
    encoder.frame->nb_samples = encoder.ctx->frame_size > 0 ? encoder.ctx->frame_size : 1024;
    result = av_frame_get_buffer(encoder.frame, 0);
    return result >= 0 || Fail("audio frame", result);
}

// Tones that overlap are added up, without a limit here. The end is exclusive, so of two tones
// that meet at 0.5 s only the second sounds at 0.5. The phase runs from the start of the clip, not
// of the tone.
double ToneAt(const MovieRecipe& recipe, double t)
{
    double value = 0.0;
    for (const MovieTone& tone : recipe.tones)
        if (t >= tone.start && t < tone.end)
            value += tone.level * std::sin(2.0 * kPi * tone.hz * t);
    return value;
}

bool WriteVideoFrame(const MovieRecipe& recipe, AVFormatContext* output, Encoder& encoder, SwsContext* scaler)
{
    const double t = static_cast<double>(encoder.next_pts) / recipe.fps;
    std::vector<uint8_t> rgb(static_cast<size_t>(recipe.width) * recipe.height * 3);
    for (int y = 0; y < recipe.height; ++y)
        for (int x = 0; x < recipe.width; ++x) {
            const std::array<uint8_t, 3> colour =
                recipe.pixel ? recipe.pixel(t, x, y) : std::array<uint8_t, 3>{0, 0, 0};
            // Three bytes per pixel, row by row: at width 64, pixel (2, 1) starts at byte (64 + 2)
            // * 3 = 198.
            std::copy(colour.begin(), colour.end(), rgb.begin() + (static_cast<size_t>(y) * recipe.width + x) * 3);
        }
    // The encoder may still hold the buffer of the picture before; this gives the frame its own
    // copy in that case, so that picture is not overwritten.
    if (av_frame_make_writable(encoder.frame) < 0)
        return Fail("video frame writable");
    const uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {recipe.width * 3};
    sws_scale(scaler, planes, strides, 0, recipe.height, encoder.frame->data, encoder.frame->linesize);
    encoder.frame->pts = encoder.next_pts++;
    return Encode(output, encoder, encoder.frame);
}

bool WriteAudioFrame(const MovieRecipe& recipe, AVFormatContext* output, Encoder& encoder)
{
    if (av_frame_make_writable(encoder.frame) < 0)
        return Fail("audio frame writable");
    AVFrame* frame = encoder.frame;
    const int channels = encoder.ctx->ch_layout.nb_channels;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double t = static_cast<double>(encoder.next_pts + i) / recipe.sample_rate;
        const double value = ToneAt(recipe, t);
        for (int c = 0; c < channels; ++c) {
            // Planar formats keep each channel in its own plane; interleaved ones put all in plane
            // 0. In interleaved stereo, sample 5 of the second channel is at 5 * 2 + 1 = 11.
            const int plane = planar ? c : 0;
            const int index = planar ? i : i * channels + c;
            switch (format) {
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(frame->data[plane])[index] = static_cast<float>(value);
                    break;
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P:
                    // Clamped first, since added tones can pass full scale and would not fit in 16
                    // bits. 1.0 becomes 32767 and -1.0 becomes -32767.
                    reinterpret_cast<int16_t*>(frame->data[plane])[index] =
                        static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
                    break;
                default: return Fail("unsupported sample format");
            }
        }
    }
    frame->pts = encoder.next_pts;
    encoder.next_pts += frame->nb_samples;
    return Encode(output, encoder, frame);
}

}  // namespace

std::function<std::array<uint8_t, 3>(double, int, int)> SolidColours(std::vector<double> times,
                                                                     std::vector<std::array<uint8_t, 3>> colours)
{
    return [times = std::move(times), colours = std::move(colours)](double t, int, int) {
        // Holds for times before the first entry; without colours the picture is black.
        std::array<uint8_t, 3> colour = colours.empty() ? std::array<uint8_t, 3>{0, 0, 0} : colours.front();
        // The last entry whose time has come wins, so the times must rise. The small margin lets a
        // time that rounding left just short of the change still count. With changes at 0.0 and
        // 0.5 and 25 fps, picture 12 (0.48 s) has the first colour and picture 13 (0.52 s) the
        // second.
        for (size_t i = 0; i < times.size() && i < colours.size(); ++i)
            if (t + 1e-9 >= times[i])
                colour = colours[i];
        return colour;
    };
}

std::function<std::array<uint8_t, 3>(double, int, int)> WithMovingMark(
    std::function<std::array<uint8_t, 3>(double, int, int)> base, int fps)
{
    return [base, fps](double t, int x, int y) {
        // Rounds to the nearest picture, as t * fps can fall just below a whole number and would
        // be cut to the picture before.
        const int frame = static_cast<int>(t * fps + 0.5);
        // The mark is 2 by 2 pixels in the top rows and moves 2 pixels per picture, starting over
        // after 16: picture 17 has it at x 2 and 3. The picture must be 32 wide to hold all
        // places.
        if (y < 2 && x / 2 == frame % 16)
            return std::array<uint8_t, 3>{255, 255, 255};
        return base(t, x, y);
    };
}

MovieRecipe RedThenBlue()
{
    MovieRecipe recipe;
    recipe.pixel = SolidColours({0.0, 0.5}, {{255, 0, 0}, {0, 0, 255}});
    recipe.tones = {{0.0, 1.0, 440.0, 0.5}};
    return recipe;
}

// A name without a branch here keeps the VP8 and Vorbis encoders and changes the container only.
MovieRecipe RedThenBlueAs(std::string_view format)
{
    MovieRecipe recipe = RedThenBlue();
    recipe.format = std::string(format);
    if (format == "mpeg") {
        recipe.video_codec = "mpeg1video";
        recipe.audio_codec = "mp2";
    } else if (format == "ogg") {
        recipe.video_codec = "libtheora";
        recipe.audio_codec = "libvorbis";
    }
    return recipe;
}

bool WriteMovie(const MovieRecipe& recipe, const std::string& path)
{
    AVFormatContext* output = nullptr;
    int result = avformat_alloc_output_context2(&output, nullptr, recipe.format.c_str(), path.c_str());
    if (result < 0 || !output)
        return Fail("output context", result);
    Encoder video;
    Encoder audio;
    SwsContext* scaler = nullptr;
    bool ok = true;
    if (!recipe.video_codec.empty()) {
        ok = OpenVideo(recipe, output, video);
        if (ok)
            scaler = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGB24, recipe.width, recipe.height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    }
    if (ok && !recipe.audio_codec.empty())
        ok = OpenAudio(recipe, output, audio);
    if (ok) {
        // The file is opened after the encoders, so a refused codec does not touch the path.
        result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
        ok = result >= 0 || Fail("open file", result);
    }
    if (ok) {
        result = avformat_write_header(output, nullptr);
        ok = result >= 0 || Fail("header", result);
    }
    const auto video_frames = static_cast<int64_t>(std::llround(recipe.seconds * recipe.fps));
    const double audio_seconds = recipe.audio_seconds < 0 ? recipe.seconds : recipe.audio_seconds;
    const auto audio_samples = static_cast<int64_t>(std::llround(audio_seconds * recipe.sample_rate));
    // A stream that was left out counts as finished from the start.
    video.done = !video.ctx;
    audio.done = !audio.ctx;
    while (ok && (!video.done || !audio.done)) {
        // A finished stream gets a time far ahead, so the other one is always chosen from then on.
        const double video_t = video.done ? 1e9 : static_cast<double>(video.next_pts) / recipe.fps;
        const double audio_t = audio.done ? 1e9 : static_cast<double>(audio.next_pts) / recipe.sample_rate;
        // The stream that is behind goes next, video on a tie, which keeps the two interleaved in
        // the file. Picture 1 at 25 fps (0.04 s) waits until the sound has reached 1764 samples at
        // 44100 Hz.
        if (video_t <= audio_t) {
            if (video.next_pts >= video_frames) {
                // The null frame makes the encoder give up what it still holds; it comes once per
                // stream, after the last frame.
                ok = Encode(output, video, nullptr);
                video.done = true;
            } else {
                ok = WriteVideoFrame(recipe, output, video, scaler);
            }
        } else {
            // Sound is written in whole blocks, so it can run past the wanted length: 44100
            // samples in blocks of 1024 take 44 blocks, 45056 samples.
            if (audio.next_pts >= audio_samples) {
                ok = Encode(output, audio, nullptr);
                audio.done = true;
            } else {
                ok = WriteAudioFrame(recipe, output, audio);
            }
        }
    }
    if (ok) {
        result = av_write_trailer(output);
        ok = result >= 0 || Fail("trailer", result);
    }
    // Reached on success and on each failure after the output context exists. These calls take
    // null for what was never made. The file is closed before its context is freed, as freeing the
    // context does not close it.
    sws_freeContext(scaler);
    FreeEncoder(video);
    FreeEncoder(audio);
    avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

std::string MovieBytes(const MovieRecipe& recipe)
{
    static std::atomic<int> counter{0};
    // The process id keeps test processes apart, the counter keeps calls within one process apart,
    // threads included.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("zavren_movie_" + std::to_string(getpid()) + "_" +
                                        std::to_string(counter.fetch_add(1)) + "." + recipe.format);
    std::string bytes;
    if (WriteMovie(recipe, path.string())) {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    // Also removes a half-written file. The error_code form does not throw when there is no file.
    std::filesystem::remove(path, ignored);
    return bytes;
}

}  // namespace zav::Testing
