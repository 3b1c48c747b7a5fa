#include "Platform/Audio/Buffer.h"

#include <algorithm>

#include <AL/alext.h>

#include "Platform/Audio/Context.h"

namespace zav::Audio {

Buffer::Buffer()
{
    if (Context::hasCurrent())
        _id = decltype(_id)::generate(alGenBuffers);
}

void Buffer::setData(BufferFormat format, const void* bytes, std::size_t size, int32_t frequency)
{
    alBufferData(_id, static_cast<ALenum>(format), bytes, static_cast<ALsizei>(size), frequency);
}

int32_t Buffer::property(ALenum parameter) const
{
    ALint value = 0;
    if (_id != 0)
        alGetBufferi(_id, parameter, &value);
    return value;
}

int32_t Buffer::size() const { return property(AL_SIZE); }
int32_t Buffer::channels() const { return property(AL_CHANNELS); }
int32_t Buffer::bits() const { return property(AL_BITS); }
int32_t Buffer::frequency() const { return property(AL_FREQUENCY); }

int32_t Buffer::lengthInFrames() const
{
    const int64_t frameBits = static_cast<int64_t>(bits()) * channels();
    return frameBits > 0 ? static_cast<int32_t>(static_cast<int64_t>(size()) * 8 / frameBits) : 0;
}

std::array<int32_t, 2> Buffer::clampLoopPoints(int32_t start, int32_t end) const
{
    return {std::max(start, 0), std::min(end, lengthInFrames())};
}

void Buffer::setLoopPoints(int32_t start, int32_t end)
{
    const std::array<int32_t, 2> points = clampLoopPoints(start, end);
    const ALint values[2] = {points[0], points[1]};
    alBufferiv(_id, AL_LOOP_POINTS_SOFT, values);
}

std::array<int32_t, 2> Buffer::loopPoints() const
{
    ALint values[2] = {0, 0};
    if (_id != 0)
        alGetBufferiv(_id, AL_LOOP_POINTS_SOFT, values);
    return {values[0], values[1]};
}

}  // namespace zav::Audio
