#include "Code/81.Components/Buffers/VideoBuffer/ffmpeg/VideoBuffer_ffmpeg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <string>
#include <utility>
#include <vector>


#include "Code/80.Obj/Media/NMovie.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Platform/FFmpeg/Library.h"
#include "Platform/FFmpeg/MemoryInput.h"

namespace zav {

using FFmpeg::ff;

namespace {

constexpr int kAvioBufferSize = 4096;
// A decoder's frame is its picture rounded up to whole blocks (64 pixels for VP9): the largest
// picture's frame stays within this much more.
constexpr int32_t kFrameSlack = 128;

// FFmpeg's lines while a decode call runs, held back on this thread: when the engine refuses the
// picture itself, its one line says why.
thread_local std::vector<std::string>* t_held_lines = nullptr;

std::string AvError(int code)
{
    char text[128] = {};
    ff().av_strerror(code, text, sizeof(text));
    return text;
}

// Why a stream's decoder did not open, for the log.
std::wstring DecoderFailureText(FFmpeg::MemoryInput::DecoderFailure failure, const wchar_t* kind)
{
    std::wstring text(kind);
    if (!text.empty())
        text[0] = static_cast<wchar_t>(std::towupper(text[0]));
    switch (failure) {
        case FFmpeg::MemoryInput::DecoderFailure::no_codec: return text + L" codec not found";
        case FFmpeg::MemoryInput::DecoderFailure::parameters:
            return fmt::format(L"Could not copy {} codec parameters", kind);
        default: return fmt::format(L"Could not open {} codec", kind);
    }
}

// An FFmpeg failure: the narrow text with its one "{}" filled with FFmpeg's description.
void LogAvFailure(const char* format, int code)
{
    CLogMgr::Log(CLogMgr::error, fmt::format(fmt::runtime(format), AvError(code)));
}

// FFmpeg's own messages reach the engine log at error level only, never standard error.
void FFmpegLogCallback(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[1024] = {};
    int print_prefix = 1;
    va_list copy;
    va_copy(copy, arguments);
    ff().av_log_format_line2(context, level, format, copy, line, sizeof(line), &print_prefix);
    va_end(copy);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return;
    if (t_held_lines != nullptr)
        t_held_lines->push_back(std::move(text));
    else
        CLogMgr::Log(CLogMgr::error, std::string_view("FFmpeg: " + text));
}

void InstallLogCallback()
{
    static std::once_flag once;
    std::call_once(once, [] { ff().av_log_set_callback(FFmpegLogCallback); });
}

}  // namespace

void VideoBuffer_ffmpeg::PacketDeleter::operator()(AVPacket* packet) const { ff().av_packet_free(&packet); }

void VideoBuffer_ffmpeg::FrameDeleter::operator()(AVFrame* frame) const { ff().av_frame_free(&frame); }

VideoBuffer_ffmpeg::VideoBuffer_ffmpeg() = default;

VideoBuffer_ffmpeg::~VideoBuffer_ffmpeg() { cleanup(); }

bool VideoBuffer_ffmpeg::IsOpen() const { return _input && _input->format() != nullptr; }

bool VideoBuffer_ffmpeg::HoldsFFmpegObjects() const
{
    return _video_codec_ctx || _audio_codec_ctx || (_input && _input->holdsAnything()) || _sws_ctx || _swr_ctx ||
           _frame || _packet;
}

bool VideoBuffer_ffmpeg::Probe(std::shared_ptr<NStream> stream, bool loop)
{
    cleanup();
    _stream = std::move(stream);
    _loop = loop;
    if (!_stream)
        return false;
    if (!FFmpeg::Library::Load()) {
        CLogMgr::Log(CLogMgr::error, fmt::format("movie cannot play without FFmpeg: {}", FFmpeg::Library::Error()));
        return false;
    }
    InstallLogCallback();
    const std::string& bytes = _stream->GetData();
    _buffer_data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};

    const auto fail = [this](const std::wstring& message, const char* file, int line) {
        CLogMgr::LogAt(CLogMgr::error, message, file, line, "openFromStream");
        cleanup();
        return false;
    };

    _input = std::make_unique<FFmpeg::MemoryInput>();
    switch (_input->open(&_buffer_data, &my_read_packet, &my_seek, kAvioBufferSize, nullptr)) {
        case FFmpeg::MemoryInput::Failure::none: break;
        case FFmpeg::MemoryInput::Failure::allocation: return fail(L"Failed to allocate AVIO context", __FILE__, __LINE__);
        case FFmpeg::MemoryInput::Failure::open: return fail(L"Could not open input data", __FILE__, __LINE__);
        case FFmpeg::MemoryInput::Failure::stream_info:
            return fail(L"Could not find stream information", __FILE__, __LINE__);
    }
    AVFormatContext* format = _input->format();

    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && _video_stream_index < 0) {
            _video_stream_index = static_cast<int32_t>(i);
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && _audio_stream_index < 0) {
            _audio_stream_index = static_cast<int32_t>(i);
            _audio.sample_rate = parameters->sample_rate;
            _audio.channels = parameters->ch_layout.nb_channels >= 2 ? 2 : 1;
            UpdateAudioFormat();
        }
    }
    if (_video_stream_index < 0)
        return fail(L"No video stream found", __FILE__, __LINE__);

    AVStream* video_stream = format->streams[_video_stream_index];
    _max_frame_side = MaxPictureSide() + kFrameSlack;
    _refused_frame = {};
    if (const auto failed =
            FFmpeg::MemoryInput::OpenDecoder(*video_stream->codecpar, _video_codec_ctx, &BoundedFrameBuffers, this);
        failed != FFmpeg::MemoryInput::DecoderFailure::none)
        return fail(DecoderFailureText(failed, L"video"), __FILE__, __LINE__);

    const AVRational rate = video_stream->avg_frame_rate;
    if (rate.den < 1 || rate.num < 1)
        return fail(L"Could not determine frame rate", __FILE__, __LINE__);
    _frame_duration_ms = static_cast<float>(static_cast<double>(rate.den) / rate.num) * 1000.0f;
    ZAV_LOG(L"Video frame duration={}ms", _frame_duration_ms);

    if (_audio_stream_index >= 0) {
        AVStream* audio_stream = format->streams[_audio_stream_index];
        if (const auto failed = FFmpeg::MemoryInput::OpenDecoder(*audio_stream->codecpar, _audio_codec_ctx);
            failed != FFmpeg::MemoryInput::DecoderFailure::none)
            return fail(DecoderFailureText(failed, L"audio"), __FILE__, __LINE__);
        UpdateAudioFormat();
        AVChannelLayout out_layout;
        ff().av_channel_layout_default(&out_layout, _audio.channels);
        AVChannelLayout in_layout;
        ff().av_channel_layout_default(&in_layout, std::max(1, _audio_codec_ctx->ch_layout.nb_channels));
        const int made = ff().swr_alloc_set_opts2(&_swr_ctx, &out_layout, AV_SAMPLE_FMT_FLT, _audio.sample_rate,
                                             &in_layout, _audio_codec_ctx->sample_fmt, _audio_codec_ctx->sample_rate,
                                             0, nullptr);
        ff().av_channel_layout_uninit(&out_layout);
        ff().av_channel_layout_uninit(&in_layout);
        if (made < 0 || !_swr_ctx || ff().swr_init(_swr_ctx) < 0)
            return fail(L"swr failed", __FILE__, __LINE__);
        _audio.samples.assign(static_cast<size_t>(AUDIO_BUFFER_SIZE) * static_cast<size_t>(_audio.channels), 0.0f);
    }

    _frame = ff().av_frame_alloc();
    _packet = ff().av_packet_alloc();
    if (!_frame || !_packet)
        return fail(L"Failed to allocate frame or packet", __FILE__, __LINE__);
    return true;
}

bool VideoBuffer_ffmpeg::FinishOpen()
{
    // The container's size places the movie until its first picture, which decides.
    if (InitDeclared(CoreMath::Vector2i(_video_codec_ctx->width, _video_codec_ctx->height)))
        return true;
    cleanup();
    return false;
}

int VideoBuffer_ffmpeg::my_read_packet(void* opaque, uint8_t* buf, int buf_size)
{
    auto* data = static_cast<BufferData*>(opaque);
    if (!data) {
        ZAV_LOG_ERROR(L"my_read_packet: Null BufferData");
        return AVERROR(EINVAL);
    }
    if (!data->data) {
        ZAV_LOG_ERROR(L"my_read_packet: Null buffer pointer");
        return AVERROR(EINVAL);
    }
    if (!buf) {
        ZAV_LOG_ERROR(L"my_read_packet: Null destination buffer");
        return AVERROR(EINVAL);
    }
    if (buf_size <= 0) {
        ZAV_LOG_ERROR(L"my_read_packet: Invalid buf_size={}", buf_size);
        return AVERROR(EINVAL);
    }
    if (data->pos < data->size) {
        const uint64_t count = std::min<uint64_t>(data->size - data->pos, static_cast<uint64_t>(buf_size));
        std::memcpy(buf, data->data + data->pos, count);
        data->pos += count;
        return static_cast<int>(count);
    }
    ZAV_LOG(L"my_read_packet: End of buffer (pos={}, size={})", data->pos, data->size);
    return AVERROR_EOF;
}

int64_t VideoBuffer_ffmpeg::my_seek(void* opaque, int64_t offset, int whence)
{
    auto* data = static_cast<BufferData*>(opaque);
    if (!data) {
        ZAV_LOG_ERROR(L"my_seek: Null BufferData");
        return -1;
    }
    if (whence & AVSEEK_SIZE)
        return static_cast<int64_t>(data->size);
    int64_t new_pos = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: new_pos = offset; break;
        case SEEK_CUR: new_pos = offset + static_cast<int64_t>(data->pos); break;
        case SEEK_END: new_pos = offset + static_cast<int64_t>(data->size); break;
        default: ZAV_LOG_ERROR(L"my_seek: Invalid whence={}", whence); return -1;
    }
    const auto position = static_cast<uint64_t>(new_pos);
    if (position > data->size) {
        ZAV_LOG_ERROR(L"my_seek: Invalid new_pos={}, size={}", position, data->size);
        return -1;
    }
    data->pos = position;
    return new_pos;
}

void VideoBuffer_ffmpeg::Stop()
{
    _playState = PlayState::stopped;
    if (_audio_started)
        _audio.source.pause();
}

bool VideoBuffer_ffmpeg::IsFinished()
{
    if (PicturesRefused())
        return true;
    return _reached_eof && _packets_video.empty() && _packets_audio.empty() && _frames_video.empty() &&
           _frames_audio.empty();
}

bool VideoBuffer_ffmpeg::ClockRuns() const
{
    return _playState == PlayState::playing && (_audio_failed || _audio_stream_index < 0 || _audio_started);
}

void VideoBuffer_ffmpeg::Draw(sMovie& state, double delta_ms)
{
    _packets_read_in_draw = 0;
    // An unopened back end, or one whose pictures were refused, decodes and draws nothing.
    if (!IsOpen() || PicturesRefused())
        return;
    if (!_reached_eof) {
        if (ClockRuns())
            _clock_ms = static_cast<float>(static_cast<double>(_clock_ms) + delta_ms);
        update();
    }
    RenderFrame(state);
}

void VideoBuffer_ffmpeg::update()
{
    if (_playState != PlayState::playing) {
        if (_logged_state != _playState) {
            _logged_state = _playState;
            ZAV_LOG(L"update: PlayState={}, _reached_eof={}", static_cast<int>(_playState), _reached_eof);
        }
        return;
    }
    _logged_state = PlayState::playing;
    decode_frames_video();
    if (_read_eof && _packets_video.empty() && _packets_audio.empty() && _frames_video.empty() &&
        _frames_audio.empty()) {
        _reached_eof = true;
        if (_loop)
            reset_for_loop();
    }
    while (_playState == PlayState::playing && !_reached_eof) {
        if (!_read_eof) {
            if (_packets_read_in_draw >= MAX_PACKETS_PER_DRAW)
                break;
            ++_packets_read_in_draw;
            if (!read_packet())
                break;
        }
        if (!_audio_failed && _audio_stream_index >= 0 && !_audio_started)
            init_audio();
        if (_audio_started || _audio_failed)
            process_audio_packets();
        if (!process_video_packets())
            break;
        if (_read_eof)
            break;
    }
    // The sound starts whatever it has gathered once the pictures are far enough ahead of it.
    if (!_audio_failed && _audio_stream_index >= 0 && !_audio_started)
        init_audio();
    if (_audio_started && _playState == PlayState::playing &&
        _audio.source.state() != Audio::Source::State::Playing)
        _audio.source.play();
}

bool VideoBuffer_ffmpeg::read_packet()
{
    const int result = ff().av_read_frame(_input->format(), _packet);
    if (result >= 0) {
        if (_packet->stream_index == _video_stream_index || _packet->stream_index == _audio_stream_index) {
            auto& queue = _packet->stream_index == _video_stream_index ? _packets_video : _packets_audio;
            queue.emplace_back(_packet);
            _packet = ff().av_packet_alloc();
        } else {
            ff().av_packet_unref(_packet);
        }
        return true;
    }
    if (result == AVERROR_EOF) {
        ZAV_LOG(L"av_read_frame: End of file");
    } else {
        // A damaged file ends its reading here, as the end of the file does: the movie drains what
        // it has and ends instead of failing the same read every frame.
        LogAvFailure("av_read_frame failed: {}", result);
        ff().av_packet_unref(_packet);
    }
    _read_eof = true;
    const int sent = ff().avcodec_send_packet(_video_codec_ctx, nullptr);
    if (sent < 0)
        LogAvFailure("avcodec_send_packet (EOF) failed: {}", sent);
    receive_video_frames();
    return false;
}

float VideoBuffer_ffmpeg::presentation_ms(int64_t pts, int stream_index) const
{
    if (pts == AV_NOPTS_VALUE)
        pts = 0;
    const AVRational base = _input->format()->streams[stream_index]->time_base;
    const double seconds = static_cast<double>(pts) * (static_cast<double>(base.num) / base.den);
    return static_cast<float>(seconds) * 1000.0f;
}

void VideoBuffer_ffmpeg::receive_video_frames()
{
    while (true) {
        const int received = ff().avcodec_receive_frame(_video_codec_ctx, _frame);
        if (received < 0) {
            decode_frames_video();
            if (received != AVERROR(EAGAIN) && received != AVERROR_EOF)
                LogAvFailure("video. avcodec_receive_frame failed: {}", received);
            return;
        }
        const float pts_ms = presentation_ms(_frame->best_effort_timestamp, _video_stream_index);
        _frames_video.push_back(TimedFrame{FramePtr(_frame), pts_ms});
        _frame = ff().av_frame_alloc();
        if (!_frame)
            return;
    }
}

int VideoBuffer_ffmpeg::BoundedFrameBuffers(AVCodecContext* context, AVFrame* frame, int flags)
{
    auto* self = static_cast<VideoBuffer_ffmpeg*>(context->opaque);
    // Refused before a byte of it is made: a key picture's header of 12000 x 12000 asks for frames
    // of 200 MB each.
    if (self != nullptr && (frame->width > self->_max_frame_side || frame->height > self->_max_frame_side)) {
        self->_refused_frame = CoreMath::Vector2i(context->width, context->height);
        return AVERROR(EINVAL);
    }
    return ff().avcodec_default_get_buffer2(context, frame, flags);
}

bool VideoBuffer_ffmpeg::process_video_packets()
{
    if (_packets_video.empty())
        return true;
    for (PacketPtr& packet : _packets_video) {
        std::vector<std::string> held;
        t_held_lines = &held;
        const int sent = ff().avcodec_send_packet(_video_codec_ctx, packet.get());
        t_held_lines = nullptr;
        if (_refused_frame.x() > 0) {
            // FFmpeg's own lines only repeat that the buffers were refused.
            RefusePictures(fmt::format(L"movie picture of {} x {} refused: sides from 2 to {} are shown",
                                       _refused_frame.x(), _refused_frame.y(), MaxPictureSide()));
            _packets_video.clear();
            return false;
        }
        for (const std::string& line : held)
            CLogMgr::Log(CLogMgr::error, std::string_view("FFmpeg: " + line));
        if (sent < 0) {
            LogAvFailure("video. avcodec_send_packet failed: {}", sent);
            _packets_video.clear();
            return false;
        }
    }
    receive_video_frames();
    _packets_video.clear();
    return _frames_video.empty();
}

void VideoBuffer_ffmpeg::decode_frames_video()
{
    if (_frames_video.empty() || _frames_video.front().pts_ms > _clock_ms)
        return;
    // Of the pictures already due only the newest is shown.
    size_t last_due = 0;
    while (last_due + 1 < _frames_video.size() && _frames_video[last_due + 1].pts_ms <= _clock_ms)
        ++last_due;
    _frames_video.erase(_frames_video.begin(), _frames_video.begin() + static_cast<std::ptrdiff_t>(last_due));
    while (!_frames_video.empty() && _frames_video.front().pts_ms <= _clock_ms) {
        TimedFrame& due = _frames_video.front();
        if (due.pts_ms > _last_shown_pts_ms) {
            _last_shown_pts_ms = due.pts_ms;
            upload_frame(*due.frame);
        }
        _frames_video.pop_front();
    }
}

void VideoBuffer_ffmpeg::upload_frame(const AVFrame& frame)
{
    // The conversion and the planes follow the decoded picture, whatever the container declared.
    const int width = frame.width;
    const int height = frame.height;
    if (!FitPicture(CoreMath::Vector2i(width, height)))
        return;
    if (!_yuv || _yuv->width != width || _yuv->height != height) {
        _yuv.reset();
        FramePtr made(ff().av_frame_alloc());
        if (!made) {
            CLogMgr::LogAt(CLogMgr::error, L"Failed to allocate YUV frame", __FILE__, __LINE__, "decode_frames_video");
            return;
        }
        made->format = AV_PIX_FMT_YUV420P;
        made->width = width;
        made->height = height;
        if (ff().av_frame_get_buffer(made.get(), 0) < 0) {
            CLogMgr::LogAt(CLogMgr::error, L"Failed to allocate YUV frame buffer", __FILE__, __LINE__,
                           "decode_frames_video");
            return;
        }
        _yuv = std::move(made);
    }
    // Kept while the picture's size and format stay; remade when either changes.
    _sws_ctx = ff().sws_getCachedContext(_sws_ctx, width, height, static_cast<AVPixelFormat>(frame.format), width, height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!_sws_ctx) {
        RefusePictures(fmt::format(L"movie picture of pixel format {} cannot be converted", frame.format));
        return;
    }
    AVFrame* yuv = _yuv.get();
    ff().sws_scale(_sws_ctx, frame.data, frame.linesize, 0, height, yuv->data, yuv->linesize);
    // Each plane goes with its line size as its width: rows are often padded past the picture,
    // and the upload crops them to the texture.
    const int chroma_height = (height + 1) / 2;
    update_byte_texture(*_texture_y, yuv->data[0], CoreMath::Vector2i(yuv->linesize[0], height));
    update_byte_texture(*_texture_cb, yuv->data[1], CoreMath::Vector2i(yuv->linesize[1], chroma_height));
    update_byte_texture(*_texture_cr, yuv->data[2], CoreMath::Vector2i(yuv->linesize[2], chroma_height));
}

void VideoBuffer_ffmpeg::init_audio()
{
    if (_packets_audio.empty() && !_read_eof &&
        (_frames_video.empty() || _frames_video.back().pts_ms < _audio.lead_time * 1000.0f))
        return;
    if (!process_audio_packets()) {
        _audio_failed = true;
        return;
    }
    // Any number of decoded frames is fine. The sound starts once lead_time of it is queued, or
    // once the pictures read ahead reach lead_time without it (a short track, or one that starts
    // late), or at the end of the file at the latest.
    bool start = _read_eof || (!_frames_video.empty() && _frames_video.back().pts_ms >= _audio.lead_time * 1000.0f);
    while (!_frames_audio.empty()) {
        FramePtr frame = std::move(_frames_audio.front());
        _frames_audio.pop_front();
        const float pts_ms = presentation_ms(frame->best_effort_timestamp, _audio_stream_index);
        ZAV_LOG(L"audio frame_presentation_time_ms: {}", pts_ms);
        if (pts_ms >= _audio.lead_time * 1000.0f)
            start = true;
        queue_audio_frame(*frame, "init_audio");
    }
    if (start) {
        _audio_started = true;
        if (_playState == PlayState::playing)
            _audio.source.play();
    }
}

bool VideoBuffer_ffmpeg::process_audio_packets()
{
    if (_audio_failed) {
        _packets_audio.clear();
        return false;
    }
    if (!_packets_audio.empty()) {
        for (PacketPtr& packet : _packets_audio) {
            const int sent = ff().avcodec_send_packet(_audio_codec_ctx, packet.get());
            if (sent < 0) {
                LogAvFailure("audio. avcodec_send_packet failed: {}", sent);
                _packets_audio.clear();
                return false;
            }
            // Received after each packet: a decoder holds only a few frames before refusing more.
            while (true) {
                const int received = ff().avcodec_receive_frame(_audio_codec_ctx, _frame);
                if (received < 0) {
                    if (received != AVERROR(EAGAIN) && received != AVERROR_EOF)
                        LogAvFailure("audio. avcodec_receive_frame failed: {}", received);
                    break;
                }
                _frames_audio.emplace_back(_frame);
                _frame = ff().av_frame_alloc();
                if (!_frame)
                    break;
            }
        }
        _packets_audio.clear();
        if (_audio_started)
            decode_frames_audio();
    }
    return true;
}

void VideoBuffer_ffmpeg::decode_frames_audio()
{
    while (!_frames_audio.empty()) {
        queue_audio_frame(*_frames_audio.front(), "decode_frames_audio");
        _frames_audio.pop_front();
    }
}

void VideoBuffer_ffmpeg::queue_audio_frame(const AVFrame& frame, const char* function)
{
    const int needed = ff().swr_get_out_samples(_swr_ctx, frame.nb_samples);
    if (needed > AUDIO_BUFFER_SIZE) {
        CLogMgr::LogAt(CLogMgr::error, fmt::format(L"AUDIO_BUFFER_SIZE {} too small, need {}", AUDIO_BUFFER_SIZE, needed),
                       __FILE__, __LINE__, function);
        return;
    }
    auto* out = reinterpret_cast<uint8_t*>(_audio.samples.data());
    const int converted = ff().swr_convert(_swr_ctx, &out, AUDIO_BUFFER_SIZE,
                                      const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted > 0)
        audio_queue_new_sample(converted * _audio.channels);
}

void VideoBuffer_ffmpeg::reset_for_loop()
{
    ZAV_LOG(L"Resetting video for looping");
    _buffer_data.pos = 0;
    ff().avcodec_flush_buffers(_video_codec_ctx);
    if (_audio_codec_ctx)
        ff().avcodec_flush_buffers(_audio_codec_ctx);
    release_queues();
    _clock_ms = 0.0f;
    _last_shown_pts_ms = -1.0f;
    if (ff().av_seek_frame(_input->format(), _video_stream_index, 0, AVSEEK_FLAG_BACKWARD) < 0)
        ZAV_LOG_ERROR(L"Failed to seek to start for looping");
    _read_eof = false;
    _reached_eof = false;
}

void VideoBuffer_ffmpeg::release_queues()
{
    _packets_video.clear();
    _packets_audio.clear();
    _frames_video.clear();
    _frames_audio.clear();
}

void VideoBuffer_ffmpeg::cleanup()
{
    _audio.source.stop();
    _audio.source.setBuffer(nullptr);
    _buffer_data.data = nullptr;
    _read_eof = false;
    _reached_eof = false;
    release_queues();
    _yuv.reset();
    // Nothing of FFmpeg was made before its libraries were loaded.
    if (FFmpeg::Library::IsLoaded()) {
        ff().av_frame_free(&_frame);
        ff().av_packet_free(&_packet);
        ff().avcodec_free_context(&_video_codec_ctx);
        ff().avcodec_free_context(&_audio_codec_ctx);
        _input.reset();
        ff().sws_freeContext(_sws_ctx);
        _sws_ctx = nullptr;
        ff().swr_free(&_swr_ctx);
    }
    _clock_ms = 0.0f;
    _audio_started = false;
    _audio_failed = false;
    _video_stream_index = -1;
    _audio_stream_index = -1;
}

}  // namespace zav
