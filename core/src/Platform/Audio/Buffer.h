// An OpenAL buffer: a whole decoded sound, with the loop region a looping source repeats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <AL/al.h>

#include "Platform/Audio/Context.h"
#include "Platform/OwnedName.h"

namespace zav::Audio {

// The sample layouts a buffer takes as they are: 8-bit unsigned, 16-bit signed or 32-bit float
// samples, mono or interleaved stereo.
enum class BufferFormat : ALenum {
    Mono8 = AL_FORMAT_MONO8,
    Mono16 = AL_FORMAT_MONO16,
    Stereo8 = AL_FORMAT_STEREO8,
    Stereo16 = AL_FORMAT_STEREO16,
    MonoFloat = 0x10010,    // AL_FORMAT_MONO_FLOAT32
    StereoFloat = 0x10011,  // AL_FORMAT_STEREO_FLOAT32
};

class Buffer {
public:
    // Makes the buffer's name while a context is current; without one the buffer stays empty (id 0).
    Buffer();

    ALuint id() const { return _id; }

    // Replaces the samples; OpenAL copies them.
    void setData(BufferFormat format, const void* bytes, std::size_t size, int32_t frequency);

    // What OpenAL holds: bytes, channels, bits per sample and sample rate.
    int32_t size() const;
    int32_t channels() const;
    int32_t bits() const;
    int32_t frequency() const;
    // Sample frames held: size x 8 / (bits x channels); 0 for an empty buffer.
    int32_t lengthInFrames() const;

    // The loop region in sample frames, start raised to 0 and end cut to the buffer's length.
    // OpenAL refuses a start that is not before the end and any region while a source holds the
    // buffer; the refusal is left as the pending error and the old region stays.
    void setLoopPoints(int32_t start, int32_t end);
    // Start and end frame of the region; the whole buffer until one is set.
    std::array<int32_t, 2> loopPoints() const;
    // The region setLoopPoints would ask OpenAL for.
    std::array<int32_t, 2> clampLoopPoints(int32_t start, int32_t end) const;

private:
    int32_t property(ALenum parameter) const;
    OwnedName<ALuint, Context::hasCurrent, alDeleteBuffers> _id;
};

}  // namespace zav::Audio
