// An OpenAL source: plays one attached buffer with its own gain, looping flag and position.
#pragma once

#include <cstdint>
#include <vector>

#include <AL/al.h>

#include "Platform/Audio/Context.h"
#include "Platform/OwnedName.h"

namespace zav::Audio {

class Buffer;

class Source {
public:
    enum class State { Initial, Playing, Paused, Stopped, Other };

    // Makes the source's name while a context is current; without one it stays empty (id 0).
    Source();

    ALuint id() const { return _id; }

    // Attaches the buffer; null detaches. OpenAL refuses this while the source plays.
    void setBuffer(const Buffer* buffer);

    // From the start when stopped, never played or playing; from the position when paused.
    void play();
    void pause();
    // The next play starts from the beginning.
    void stop();
    State state() const;

    // Streaming: buffers played one after another. A source without a name queues nothing and
    // has processed nothing.
    void queueBuffer(const Buffer& buffer);
    // How many queued buffers the source has played to their end.
    int32_t buffersProcessed() const;
    // Takes up to count played buffers off the front of the queue; answers their names.
    std::vector<ALuint> unqueueBuffers(int32_t count);

    void setLooping(bool looping);
    bool isLooping() const;
    void setGain(float gain);
    float gain() const;
    void setMaxGain(float gain);
    float maxGain() const;
    void setOffsetInSeconds(float seconds);
    float offsetInSeconds() const;
    // The play position in sample frames.
    int32_t offsetInSamples() const;

private:
    OwnedName<ALuint, Context::hasCurrent, alDeleteSources> _id;
};

}  // namespace zav::Audio
