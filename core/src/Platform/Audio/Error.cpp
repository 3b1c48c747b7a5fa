#include "Platform/Audio/Error.h"

#include "Platform/Audio/Context.h"

namespace zav::Audio {

ALenum takeError() { return Context::hasCurrent() ? alGetError() : AL_NO_ERROR; }

std::string_view errorName(ALenum error)
{
    switch (error) {
        case AL_NO_ERROR: return "AL_NO_ERROR";
        case AL_INVALID_NAME: return "AL_INVALID_NAME";
        case AL_INVALID_ENUM: return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE: return "AL_INVALID_VALUE";
        case AL_INVALID_OPERATION: return "AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY: return "AL_OUT_OF_MEMORY";
        default: return "unknown AL error";
    }
}

}  // namespace zav::Audio
