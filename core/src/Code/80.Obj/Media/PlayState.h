// What a media player, or anything that plays, is doing. Saves store the numbers.
#pragma once

#include <cstdint>

namespace zav {

enum class PlayState : uint8_t {
    unknown = 0,
    not_started = 1,
    stopped = 2,
    // Stopped by itself after playing.
    ended = 3,
    paused = 4,
    playing = 5,
};

}  // namespace zav
