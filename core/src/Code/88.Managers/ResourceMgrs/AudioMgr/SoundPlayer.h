// Plays one AudioData on one OpenAL source: play, pause, stop, looping with a loop region, gain,
// position and the amplitude at the play position. Its own play state tells a sound that ran out
// (ended) from one that was stopped. Core thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Code/80.Obj/Media/PlayState.h"
#include "Platform/Audio/Source.h"

namespace zav {

class AudioData;

class SoundPlayer {
public:
    // Empty, after a failed check or an error entry, without audio or when OpenAL cannot set up a
    // source for it.
    static std::unique_ptr<SoundPlayer> Create(std::shared_ptr<AudioData> audio);

    // Stops the source and lets go of the buffer.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void Play();
    // Only while the source plays.
    void Pause();
    void Stop();
    // Starts the source with the flag; the state reads playing from the next UpdatePlayState.
    void PlayLooping(bool loop);
    // The source's state, stopped read as ended after playing or ended.
    PlayState UpdatePlayState();
    PlayState GetPlayState() const { return _state; }

    bool getLooping() const;
    // Gain percent / 100, up to 10; a negative or not finite percent is 0.
    void SetVolume(float percent);
    float GetVolume() const;
    // Stops, sets the region on the shared buffer and plays again from the start if it played. A
    // paused player ends up stopped.
    void setLoopPoints(int32_t start_ms, int32_t end_ms);
    float GetPlaybackMs() const;
    void SetPlaybackMs(float ms);
    // 0 to 255 for samples within full scale at the play position plus the offset; 0 outside the data.
    int32_t getCurAmplitude(int32_t offset_ms);

    // Null after a failed check while no audio is held.
    AudioData* getAudioData() const;
    const Audio::Source& GetSource() const { return _source; }

private:
    SoundPlayer() = default;

    PlayState cur_source_status() const;

    PlayState _state = PlayState::not_started;
    Audio::Source _source;
    std::shared_ptr<AudioData> _buffer;
};

}  // namespace zav
