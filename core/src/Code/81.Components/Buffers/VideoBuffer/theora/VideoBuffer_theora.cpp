#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "Code/81.Components/Buffers/VideoBuffer/theora/OggDecoder.h"
#include "Code/81.Components/Buffers/VideoBuffer/theora/OggStreamReader.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"

namespace zav {

namespace {

using namespace std::chrono_literals;

// Opening gives the decoder this long, in all, to read its headers and first items.
constexpr auto kOpenLimit = 1000ms;

// A decoder over the stream's bytes that refuses, from the header, pictures too large to show.
OggDecoder* StartOggDecoder(const std::shared_ptr<NStream>& stream)
{
    return OggDecoder_Start(OggStreamReader_Open(stream), VideoBuffer_theora::kMaxQueuedFrames, kOggYV12,
                            static_cast<uint32_t>(VideoBufferAbstract::MaxPictureSide()));
}

}  // namespace

VideoBuffer_theora::VideoBuffer_theora() = default;

VideoBuffer_theora::~VideoBuffer_theora()
{
    StopDecoder();
}

bool VideoBuffer_theora::Probe(std::shared_ptr<NStream> stream, bool loop)
{
    _header_refusal.clear();
    _stream = std::move(stream);
    _loop = loop;
    if (!_stream || !StartDecoder()) {
        OggDeclaredSize declared;
        const bool too_large = OggDecoder_SizeRefused(_decoder, &declared) != 0;
        StopDecoder();
        if (too_large) {
            // Refused from its header, before the decoder's buffers were made; said when it opens.
            const int32_t limit = MaxPictureSide();
            const auto side = static_cast<uint32_t>(limit);
            if (declared.picture_width > side || declared.picture_height > side)
                _header_refusal = fmt::format(L"movie picture of {} x {} refused: sides from 2 to {} are shown",
                                              declared.picture_width, declared.picture_height, limit);
            else
                _header_refusal = fmt::format(L"movie frame of {} x {} around a picture of {} x {} refused",
                                              declared.frame_width, declared.frame_height, declared.picture_width,
                                              declared.picture_height);
            return true;
        }
        ZAV_LOG_ERROR(L"failed to start decoding '{}'", _stream ? _stream->GetFilepath().GetFilepathFromTop() : L"");
        return false;
    }
    if (_has_audio) {
        if (_next_audio != nullptr) {
            _audio.channels = std::min(_next_audio->channels, 2);
            _audio.sample_rate = _next_audio->rate;
        }
        UpdateAudioFormat();
    }
    if (!_has_video)
        return true;  // sound only: nothing to draw, bounds 0 x 0
    _frame_ms = _current_frame->fps > 0.0 ? static_cast<uint32_t>(1000.0 / _current_frame->fps) : 0;
    return true;
}

bool VideoBuffer_theora::FinishOpen()
{
    if (!_header_refusal.empty()) {
        RefusePictures(_header_refusal);
        return true;
    }
    if (!_has_video)
        return true;
    // The first picture is decoded already: its size decides. A refused one ends the movie.
    if (!FitPicture(CoreMath::Vector2i(static_cast<int>(_current_frame->width), static_cast<int>(_current_frame->height))))
        StopDecoder();
    return true;
}

bool VideoBuffer_theora::StartDecoder()
{
    _decoder = StartOggDecoder(_stream);
    if (_decoder == nullptr)
        return false;
    // Each wait also ends when the thread has stopped early (not Ogg, or cut in its headers), and
    // all of them together end after the limit: a damaged file never holds the game.
    const auto end = std::chrono::steady_clock::now() + kOpenLimit;
    const auto wait = [&](auto done) {
        while (!done()) {
            if (!OggDecoder_IsRunning(_decoder) || std::chrono::steady_clock::now() >= end)
                return done();
            std::this_thread::sleep_for(10ms);
        }
        return true;
    };
    if (!wait([&] { return OggDecoder_IsReady(_decoder) != 0; }))
        return false;
    _has_audio = OggDecoder_HasAudio(_decoder) != 0;
    _has_video = OggDecoder_HasVideo(_decoder) != 0;
    if (_has_video && !wait([&] { return (_current_frame = OggDecoder_TakeVideo(_decoder)) != nullptr; }))
        return false;
    if (_has_audio) {
        const bool got = wait([&] {
            _next_audio = OggDecoder_TakeAudio(_decoder);
            return _next_audio != nullptr || (_has_video && OggDecoder_VideoCount(_decoder) > kMaxQueuedFrames - 1);
        });
        // A file with sound and no pictures plays once its first packet came.
        if (!got && !_has_video)
            return false;
    }
    return true;
}

void VideoBuffer_theora::StopDecoder()
{
    OggDecoder_FreeVideo(_current_frame);
    _current_frame = nullptr;
    _current_uploaded = false;
    OggDecoder_FreeAudio(_next_audio);
    _next_audio = nullptr;
    OggDecoder_Stop(_decoder);
    _decoder = nullptr;
}

void VideoBuffer_theora::Stop()
{
    _playState = PlayState::stopped;
    if (_decoder == nullptr)
        return;
    StopDecoder();
    ResetAudio();
    _clock_ms = 0.0f;
    _decoder = StartOggDecoder(_stream);
}

void VideoBuffer_theora::ResetAudio()
{
    DropQueuedAudio();
    _queued_seconds = 0.0f;
}

bool VideoBuffer_theora::IsFinished()
{
    if (PicturesRefused())
        return true;
    return _decoder != nullptr && !_loop && _current_frame == nullptr && _next_audio == nullptr &&
           OggDecoder_IsRunning(_decoder) == 0;
}

bool VideoBuffer_theora::DecoderFinished() const
{
    return _decoder == nullptr || _decoder->thread_done != 0;
}

uint32_t VideoBuffer_theora::GetQueuedPictures() const
{
    return OggDecoder_VideoCount(_decoder);
}

int64_t VideoBuffer_theora::GetCurrentPlayMs() const
{
    return _current_frame != nullptr ? static_cast<int64_t>(_current_frame->play_ms) : -1;
}

void VideoBuffer_theora::ChooseFrame()
{
    const auto frame_ms = static_cast<float>(_frame_ms);
    if (_current_frame == nullptr) {
        _current_frame = OggDecoder_TakeVideo(_decoder);
        _current_uploaded = false;
        if (_current_frame == nullptr)
            return;
    }
    const auto overdue = [&] {
        return _frame_ms != 0 && _clock_ms >= static_cast<float>(_current_frame->play_ms) &&
               _clock_ms - static_cast<float>(_current_frame->play_ms) >= frame_ms;
    };
    while (overdue()) {
        OggVideoFrame* next = OggDecoder_TakeVideo(_decoder);
        if (next == nullptr) {
            // The last picture has had its time once the decoder has nothing more to give.
            if (OggDecoder_IsRunning(_decoder) == 0) {
                OggDecoder_FreeVideo(_current_frame);
                _current_frame = nullptr;
                _current_uploaded = false;
            }
            return;
        }
        OggDecoder_FreeVideo(_current_frame);
        _current_frame = next;
        _current_uploaded = false;
    }
}

void VideoBuffer_theora::FeedAudio()
{
    const float due_ms = _clock_ms + _audio.lead_time * 1000.0f;
    for (;;) {
        if (_next_audio == nullptr)
            _next_audio = OggDecoder_TakeAudio(_decoder);
        if (_next_audio == nullptr || static_cast<float>(_next_audio->play_ms) > due_ms)
            break;
        const OggAudioPacket& packet = *_next_audio;
        const int played = std::min(packet.channels, 2);
        // The first packet can come after opening, when the pictures filled the decoder first.
        if (_audio.sample_rate <= 0) {
            _audio.channels = played;
            _audio.sample_rate = packet.rate;
            UpdateAudioFormat();
        }
        for (int32_t f = 0; f < packet.frames; ++f)
            for (int c = 0; c < played; ++c)
                _audio.samples.push_back(packet.samples[static_cast<size_t>(f) * packet.channels + c]);
        if (packet.rate > 0)
            _queued_seconds += static_cast<float>(packet.frames) / static_cast<float>(packet.rate);
        OggDecoder_FreeAudio(_next_audio);
        _next_audio = nullptr;
    }
    if (!_audio.samples.empty()) {
        audio_queue_new_sample(static_cast<int32_t>(_audio.samples.size()));
        _audio.samples.clear();
    }
    const bool playing = _playState == PlayState::playing;
    if (!_audio_started && _queued_seconds > 0.0f &&
        (_queued_seconds >= _audio.lead_time || OggDecoder_IsRunning(_decoder) == 0)) {
        _audio_started = true;
        if (playing)
            _audio.source.play();
    } else if (_audio_started && playing && _audio.source.state() != Audio::Source::State::Playing) {
        // Ran dry while playing: go on with what came since.
        _audio.source.play();
    }
}

void VideoBuffer_theora::UploadCurrent()
{
    if (_current_frame == nullptr || _current_uploaded || !_texture_y)
        return;
    const OggVideoFrame& frame = *_current_frame;
    const CoreMath::Vector2i luma(static_cast<int>(frame.width), static_cast<int>(frame.height));
    if (!FitPicture(luma)) {
        StopDecoder();
        return;
    }
    const CoreMath::Vector2i chroma(luma.x() / 2, luma.y() / 2);
    const uint8_t* y = frame.pixels.get();
    const uint8_t* cr = y + static_cast<size_t>(luma.x()) * luma.y();
    const uint8_t* cb = cr + static_cast<size_t>(chroma.x()) * chroma.y();
    update_byte_texture(*_texture_y, y, luma);
    update_byte_texture(*_texture_cr, cr, chroma);
    update_byte_texture(*_texture_cb, cb, chroma);
    _current_uploaded = true;
    _any_uploaded = true;
}

void VideoBuffer_theora::Draw(sMovie& state, double delta_ms)
{
    // An unopened back end, such as a saved movie whose file is gone, shows and plays nothing.
    if (_decoder == nullptr)
        return;
    if (_playState == PlayState::playing)
        _clock_ms = static_cast<float>(static_cast<double>(_clock_ms) + delta_ms);
    if (_has_video)
        ChooseFrame();
    if (_has_audio && _playState == PlayState::playing)
        FeedAudio();
    if (_loop && _current_frame == nullptr && _next_audio == nullptr && OggDecoder_IsRunning(_decoder) == 0) {
        // From the start again; the last picture stays in the textures until the first comes.
        StopDecoder();
        _clock_ms = 0.0f;
        _queued_seconds = 0.0f;
        _decoder = StartOggDecoder(_stream);
        if (_decoder == nullptr)
            return;
        if (_has_video)
            ChooseFrame();
    }
    UploadCurrent();
    if (_has_video && _any_uploaded)
        RenderFrame(state);
}

}  // namespace zav
