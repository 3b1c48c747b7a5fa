/*
 * Drives one OpenAL source from one AudioData that others may share. Create attaches the audio's
 * buffer to the source; Play, Pause and Stop record the wanted state in _state before they reach
 * the source. UpdatePlayState squares that record with what the source reports, so _state notices
 * a sound that ran out only when it is called. getCurAmplitude reads the decoded samples, not the
 * source's output.
 */
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Audio/Error.h"

namespace zav {

namespace {

// OpenAL caps a source's gain at 1 by default, which would flatten volumes above 100 percent. With
// 10 the cap is reached at 1000 percent.
constexpr float kMaxGain = 10.0f;

// The index counts samples, not bytes, and is not checked here. The copy avoids reading a T from a
// possibly misaligned char address.
template <typename T>
T SampleAt(const std::vector<char>& bytes, std::size_t index)
{
    T sample{};
    std::memcpy(&sample, bytes.data() + index * sizeof(T), sizeof(T));
    return sample;
}

}  // namespace

std::unique_ptr<SoundPlayer> SoundPlayer::Create(std::shared_ptr<AudioData> audio)
{
    // An error left by an earlier call must not fail this set-up.
    (void)Audio::takeError();
    std::unique_ptr<SoundPlayer> player(new SoundPlayer());
    if (!audio) {
        ReportFailedCheck("buffer", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    player->_buffer = std::move(audio);
    player->_source.setBuffer(&player->_buffer->getBuffer());
    player->_source.stop();
    player->_source.setMaxGain(kMaxGain);
    // OpenAL holds an error until it is read, so one check covers all the source calls above. On
    // failure the returning player's destructor detaches the buffer again.
    const ALenum error = Audio::takeError();
    if (error != AL_NO_ERROR) {
        ZAV_LOG_ERROR(L"SoundPlayer::Create failed. error: {}", NHelper::s2ws(Audio::errorName(error)));
        return nullptr;
    }
    return player;
}

SoundPlayer::~SoundPlayer()
{
    // The source must let go before the reference is dropped: this may be the last owner, and
    // OpenAL refuses to delete a buffer that is still attached to a source.
    _source.stop();
    _source.setBuffer(nullptr);
    _buffer.reset();
}

PlayState SoundPlayer::cur_source_status() const
{
    switch (_source.state()) {
        case Audio::Source::State::Initial: return PlayState::not_started;
        case Audio::Source::State::Playing: return PlayState::playing;
        case Audio::Source::State::Paused: return PlayState::paused;
        case Audio::Source::State::Stopped: return PlayState::stopped;
        case Audio::Source::State::Other: break;
    }
    CHECK(false, fmt::format("error: {}", Audio::errorName(Audio::takeError())));
    return PlayState::unknown;
}

void SoundPlayer::Play()
{
    _state = PlayState::playing;
    _source.play();
}

void SoundPlayer::Pause()
{
    // Asks the source rather than _state, so a sound that has already run out is not marked
    // paused.
    if (cur_source_status() != PlayState::playing)
        return;
    _state = PlayState::paused;
    _source.pause();
}

void SoundPlayer::Stop()
{
    _state = PlayState::stopped;
    _source.stop();
}

void SoundPlayer::PlayLooping(bool loop)
{
    _source.play();
    _source.setLooping(loop);
}

PlayState SoundPlayer::UpdatePlayState()
{
    PlayState state = cur_source_status();
    // After Play a source that stopped by itself finds _state at playing and becomes ended; the
    // next call finds ended and keeps it. After Stop, _state is already stopped, so the result
    // stays stopped.
    if (state == PlayState::stopped && (_state == PlayState::playing || _state == PlayState::ended))
        state = PlayState::ended;
    _state = state;
    return state;
}

bool SoundPlayer::getLooping() const { return _source.isLooping(); }

void SoundPlayer::SetVolume(float percent)
{
    // OpenAL refuses a negative gain and would leave the error pending.
    if (!std::isfinite(percent) || percent < 0.0f)
        percent = 0.0f;
    _source.setGain(percent / 100.0f);
}

float SoundPlayer::GetVolume() const { return _source.gain() * 100.0f; }

void SoundPlayer::setLoopPoints(int32_t start_ms, int32_t end_ms)
{
    if (!_buffer) {
        CHECK(_buffer);
        return;
    }
    const bool wasPlaying = cur_source_status() == PlayState::playing;
    Stop();
    // OpenAL refuses loop points on a buffer a source holds.
    _source.setBuffer(nullptr);
    _buffer->setLoopPoints(start_ms, end_ms);
    _source.setBuffer(&_buffer->getBuffer());
    if (wasPlaying)
        Play();
}

float SoundPlayer::GetPlaybackMs() const { return _source.offsetInSeconds() * 1000.0f; }

void SoundPlayer::SetPlaybackMs(float ms) { _source.setOffsetInSeconds(ms / 1000.0f); }

int32_t SoundPlayer::getCurAmplitude(int32_t offset_ms)
{
    if (!_buffer) {
        CHECK(_buffer);
        return 0;
    }
    int64_t frame = _source.offsetInSamples();
    const Audio::Buffer& buffer = _buffer->getBuffer();
    const int32_t channels = buffer.channels();
    const int32_t bits = buffer.bits();
    frame += AudioData::MsToFrames(offset_ms, _buffer->GetFrequency());
    // The decoded copy bounds the read too: a failed decode leaves it empty.
    const std::vector<char>& samples = _buffer->getBufferData().GetData();
    // A frame is one sample per channel: 16-bit stereo has 4 bytes, so frame 1000 starts at byte
    // 4000 and sample 2000. The whole frame must fit, because the loops below read every channel
    // of it.
    const int64_t frameBytes = static_cast<int64_t>(channels) * (bits / 8);
    const int64_t byte = frame * frameBytes;
    if (frameBytes <= 0 || byte < 0 || byte >= buffer.size() ||
        byte + frameBytes > static_cast<int64_t>(samples.size()))
        return 0;

    const auto first = static_cast<std::size_t>(frame * channels);
    float amplitude = 0.0f;
    switch (bits) {
        case 32:
            amplitude = std::abs(SampleAt<float>(samples, first)) * 255.0f;
            break;
        case 16:
            for (int32_t c = 0; c < channels; ++c)
                amplitude = std::max(amplitude,
                                     std::abs(static_cast<float>(SampleAt<int16_t>(samples, first + c)) / 32768.0f) * 255.0f);
            break;
        case 8:
            // 8-bit samples are unsigned with silence at 128: 192 gives 0.5 and so 127.5, while 0
            // gives the full 255.
            for (int32_t c = 0; c < channels; ++c)
                amplitude = std::max(
                    amplitude, std::abs(static_cast<float>(SampleAt<uint8_t>(samples, first + c)) / 128.0f - 1.0f) * 255.0f);
            break;
        default:
            ZAV_LOG_ERROR(L"attempting to get amplitude for unsupported bit depth: {}", bits);
            return 0;
    }
    if (CoreHelper::SysVars_Exists() && CoreHelper::SysVars().logAmplitude.getCurVal())
        ZAV_LOG(L"amplitude: {}", amplitude);
    // Float files may hold anything; the result stays a number.
    if (!std::isfinite(amplitude))
        return 0;
    // The bound is the largest float below 2^31; the int32_t maximum would round up to 2^31 as a
    // float, and casting that is undefined.
    return static_cast<int32_t>(std::min(amplitude, 2147483520.0f));
}

AudioData* SoundPlayer::getAudioData() const
{
    if (!_buffer) {
        CHECK(_buffer);
        return nullptr;
    }
    return _buffer.get();
}

}  // namespace zav
