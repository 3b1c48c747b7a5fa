#include "Platform/Audio/Source.h"


#include "Platform/Audio/Buffer.h"
#include "Platform/Audio/Context.h"

namespace zav::Audio {

Source::Source()
{
    if (Context::hasCurrent())
        _id = decltype(_id)::generate(alGenSources);
}

void Source::setBuffer(const Buffer* buffer) { alSourcei(_id, AL_BUFFER, buffer ? static_cast<ALint>(buffer->id()) : 0); }

void Source::play() { alSourcePlay(_id); }
void Source::pause() { alSourcePause(_id); }
void Source::stop() { alSourceStop(_id); }

Source::State Source::state() const
{
    ALint value = 0;
    alGetSourcei(_id, AL_SOURCE_STATE, &value);
    switch (value) {
        case AL_INITIAL: return State::Initial;
        case AL_PLAYING: return State::Playing;
        case AL_PAUSED: return State::Paused;
        case AL_STOPPED: return State::Stopped;
        default: return State::Other;
    }
}

void Source::queueBuffer(const Buffer& buffer)
{
    if (_id == 0 || buffer.id() == 0)
        return;
    const ALuint name = buffer.id();
    alSourceQueueBuffers(_id, 1, &name);
}

int32_t Source::buffersProcessed() const
{
    if (_id == 0)
        return 0;
    ALint value = 0;
    alGetSourcei(_id, AL_BUFFERS_PROCESSED, &value);
    return value;
}

std::vector<ALuint> Source::unqueueBuffers(int32_t count)
{
    if (_id == 0 || count <= 0)
        return {};
    std::vector<ALuint> names(static_cast<size_t>(count), 0);
    alGetError();  // an older error must not count as this call's
    alSourceUnqueueBuffers(_id, count, names.data());
    if (alGetError() != AL_NO_ERROR)
        return {};
    return names;
}

void Source::setLooping(bool looping) { alSourcei(_id, AL_LOOPING, looping ? AL_TRUE : AL_FALSE); }

bool Source::isLooping() const
{
    ALint value = AL_FALSE;
    alGetSourcei(_id, AL_LOOPING, &value);
    return value == AL_TRUE;
}

void Source::setGain(float gain) { alSourcef(_id, AL_GAIN, gain); }

float Source::gain() const
{
    ALfloat value = 0.0f;
    alGetSourcef(_id, AL_GAIN, &value);
    return value;
}

void Source::setMaxGain(float gain) { alSourcef(_id, AL_MAX_GAIN, gain); }

float Source::maxGain() const
{
    ALfloat value = 0.0f;
    alGetSourcef(_id, AL_MAX_GAIN, &value);
    return value;
}

void Source::setOffsetInSeconds(float seconds) { alSourcef(_id, AL_SEC_OFFSET, seconds); }

float Source::offsetInSeconds() const
{
    ALfloat value = 0.0f;
    alGetSourcef(_id, AL_SEC_OFFSET, &value);
    return value;
}

int32_t Source::offsetInSamples() const
{
    ALint value = 0;
    alGetSourcei(_id, AL_SAMPLE_OFFSET, &value);
    return value;
}

}  // namespace zav::Audio
