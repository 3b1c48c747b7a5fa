// The audio layer's pending error: OpenAL keeps one per context until it is read.
#pragma once

#include <string_view>

#include <AL/al.h>

namespace zav::Audio {

// Reads and clears the pending error; AL_NO_ERROR when there is none or no context is current.
ALenum takeError();
// "AL_INVALID_VALUE" and so on; "unknown AL error" for a value OpenAL does not define.
std::string_view errorName(ALenum error);

}  // namespace zav::Audio
