/*
 * Encodes small synthetic movies with FFmpeg, the picture from a per-pixel function and the sound
 * from sine tones. WriteMovie opens the encoders and the container, then feeds whichever stream is
 * behind in time, and Drain moves finished packets into the file after each frame. At the end both
 * encoders are flushed before the trailer is written. MovieBytes runs the same path through a
 * temporary file and returns its contents.
 */
#include "Support/ScratchMovieWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace zav::Testing {

namespace {

// An encoder with the container stream it feeds; ctx stays null when the spec names no codec for
// it.
struct Enc {
    AVCodecContext* ctx = nullptr;
    AVStream* st = nullptr;
};

// Writes out the packets the encoder has ready. One frame may yield none or several, so this runs
// after every send.
bool Drain(AVFormatContext* fmt, Enc& e, AVPacket* pkt)
{
    int r;
    while ((r = avcodec_receive_packet(e.ctx, pkt)) >= 0) {
        // Encoder ticks become stream ticks: at 25 fps, frame 3 has pts 3, which is 120 in a
        // stream counting milliseconds.
        av_packet_rescale_ts(pkt, e.ctx->time_base, e.st->time_base);
        pkt->stream_index = e.st->index;
        if (av_interleaved_write_frame(fmt, pkt) < 0)
            return false;
    }
    // EAGAIN means the encoder wants more input and EOF that it is fully flushed; both are normal
    // ends.
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
}

}  // namespace

std::function<std::array<uint8_t, 3>(double t, int x, int y)> SolidColours(
    std::vector<double> times, std::vector<std::array<uint8_t, 3>> colours)
{
    return [times, colours](double t, int, int) {
        std::array<uint8_t, 3> c = colours.front();
        for (size_t i = 0; i < times.size(); ++i)
            if (t >= times[i] - 1e-9) c = colours[i];
        return c;
    };
}

std::string MovieBytes(const MovieSpec& spec)
{
    char name[] = "/tmp/scratchmovieXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    // mkstemp only reserves the name; WriteMovie opens the path itself.
    close(fd);
    std::string out;
    if (WriteMovie(spec, name)) {
        std::ifstream in(name, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove(name);
    return out;
}

bool WriteMovie(const MovieSpec& m, const std::string& path)
{
    AVFormatContext* fmt = nullptr;
    // The container is chosen by format name, so a path without an extension works.
    if (avformat_alloc_output_context2(&fmt, nullptr, m.format.c_str(), path.c_str()) < 0)
        return false;
    Enc v, a;
    if (!m.video_codec.empty()) {
        const AVCodec* c = avcodec_find_encoder_by_name(m.video_codec.c_str());
        if (!c) return false;
        v.st = avformat_new_stream(fmt, nullptr);
        v.ctx = avcodec_alloc_context3(c);
        v.ctx->width = m.width;
        v.ctx->height = m.height;
        v.ctx->time_base = {1, m.fps};
        v.ctx->framerate = {m.fps, 1};
        v.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        v.ctx->gop_size = 12;
        v.ctx->bit_rate = 400000;
        // Such containers keep codec headers in the file header, and the encoder must know this
        // before it is opened.
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
            v.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(v.ctx, c, nullptr) < 0) return false;
        // Copied after opening, since opening fills in the extradata the container header needs.
        avcodec_parameters_from_context(v.st->codecpar, v.ctx);
        // Only a wish: avformat_write_header may pick another time base, which is why Drain reads
        // it from the stream.
        v.st->time_base = v.ctx->time_base;
    }
    if (!m.audio_codec.empty()) {
        const AVCodec* c = avcodec_find_encoder_by_name(m.audio_codec.c_str());
        if (!c) return false;
        a.st = avformat_new_stream(fmt, nullptr);
        a.ctx = avcodec_alloc_context3(c);
        a.ctx->sample_rate = m.sample_rate;
        av_channel_layout_default(&a.ctx->ch_layout, m.channels);
        a.ctx->sample_fmt = c->sample_fmts ? c->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        a.ctx->bit_rate = 128000;
        a.ctx->time_base = {1, m.sample_rate};
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
            a.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(a.ctx, c, nullptr) < 0) return false;
        avcodec_parameters_from_context(a.st->codecpar, a.ctx);
        a.st->time_base = a.ctx->time_base;
    }
    if (avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(fmt, nullptr) < 0) return false;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    const int vframes = static_cast<int>(std::lround(m.seconds * m.fps));
    const int64_t total = static_cast<int64_t>(std::lround((m.audio_seconds >= 0 ? m.audio_seconds : m.seconds) * m.sample_rate));
    int vi = 0;
    int64_t ai = 0;
    // A frame_size of 0 means the encoder takes blocks of any length; 1024 is used then.
    const int asize = a.ctx ? (a.ctx->frame_size > 0 ? a.ctx->frame_size : 1024) : 0;
    bool ok = true;
    while (ok && ((v.ctx && vi < vframes) || (a.ctx && ai < total))) {
        // A finished or absent stream gets 1e9, so the other one goes first. At 25 fps and 44100
        // Hz with 1024-sample blocks the order is video 0, audio at 0 and 0.023 s, then video 1 at
        // 0.04 s.
        const double vt = v.ctx && vi < vframes ? double(vi) / m.fps : 1e9;
        const double at = a.ctx && ai < total ? double(ai) / m.sample_rate : 1e9;
        if (vt <= at) {
            // The encoder may still hold the last buffer, so each frame gets a new one.
            av_frame_unref(f);
            f->format = AV_PIX_FMT_YUV420P;
            f->width = m.width;
            f->height = m.height;
            av_frame_get_buffer(f, 0);
            const auto yuv = [&](int x, int y) {
                const auto rgb = m.pixel ? m.pixel(vt, x, y) : std::array<uint8_t, 3>{0, 0, 0};
                const double r = rgb[0], g = rgb[1], b = rgb[2];
                // BT.601 limited range: pure red (255, 0, 0) gives 81, 90, 240 and black gives 16,
                // 128, 128.
                return std::array<uint8_t, 3>{uint8_t(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255)),
                    uint8_t(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255)),
                    uint8_t(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255))};
            };
            for (int y = 0; y < m.height; ++y)
                for (int x = 0; x < m.width; ++x) {
                    const auto c = yuv(x, y);
                    f->data[0][y * f->linesize[0] + x] = c[0];
                    // Chroma has half the resolution both ways; the top left pixel of each 2 x 2
                    // block supplies it.
                    if (x % 2 == 0 && y % 2 == 0) {
                        f->data[1][y / 2 * f->linesize[1] + x / 2] = c[1];
                        f->data[2][y / 2 * f->linesize[2] + x / 2] = c[2];
                    }
                }
            f->pts = vi++;
            ok = avcodec_send_frame(v.ctx, f) >= 0 && Drain(fmt, v, pkt);
        } else {
            av_frame_unref(f);
            const int n = static_cast<int>(std::min<int64_t>(asize, total - ai));
            // Fixed-size encoders get a full last block, silent past n: 44100 samples in blocks of
            // 1024 leave 68, so 956 are padding.
            if (n < asize && !(a.ctx->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && a.ctx->frame_size > 0) {
                f->nb_samples = asize;
            } else {
                f->nb_samples = n;
            }
            f->format = a.ctx->sample_fmt;
            av_channel_layout_copy(&f->ch_layout, &a.ctx->ch_layout);
            f->sample_rate = m.sample_rate;
            av_frame_get_buffer(f, 0);
            const bool planar = av_sample_fmt_is_planar(a.ctx->sample_fmt);
            for (int i = 0; i < f->nb_samples; ++i) {
                const double t = double(ai + i) / m.sample_rate;
                float s = 0.0f;
                if (i < n)
                    for (const MovieTone& tone : m.tones)
                        if (t >= tone.start && t < tone.end)
                            s += float(tone.level * std::sin(2 * M_PI * tone.hz * t));
                for (int ch = 0; ch < m.channels; ++ch) {
                    // Planar formats have a plane per channel; packed ones interleave the channels
                    // in plane 0.
                    const int idx = planar ? i : i * m.channels + ch;
                    uint8_t* plane = f->extended_data[planar ? ch : 0];
                    if (a.ctx->sample_fmt == AV_SAMPLE_FMT_S16 || a.ctx->sample_fmt == AV_SAMPLE_FMT_S16P)
                        reinterpret_cast<int16_t*>(plane)[idx] = int16_t(s * 32000);
                    else
                        reinterpret_cast<float*>(plane)[idx] = s;
                }
            }
            f->pts = ai;
            // Counts real samples without the padding, so the loop ends exactly at total.
            ai += n;
            ok = avcodec_send_frame(a.ctx, f) >= 0 && Drain(fmt, a, pkt);
        }
    }
    // A null frame makes the encoder release the packets it held back; they must be written before
    // the trailer.
    if (v.ctx) { avcodec_send_frame(v.ctx, nullptr); Drain(fmt, v, pkt); }
    if (a.ctx) { avcodec_send_frame(a.ctx, nullptr); Drain(fmt, a, pkt); }
    av_write_trailer(fmt);
    avio_closep(&fmt->pb);
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&v.ctx);
    avcodec_free_context(&a.ctx);
    avformat_free_context(fmt);
    return ok;
}

}  // namespace zav::Testing
