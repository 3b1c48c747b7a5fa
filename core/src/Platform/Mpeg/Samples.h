// One block of decoded MPEG-1 sound: interleaved stereo floats, left then right.
#pragma once

#include <cstdint>

namespace zav::Mpeg {

struct Samples {
    static constexpr uint32_t kBlockFrames = 1152;

    double time = 0.0;   // seconds from the start of the stream
    uint32_t count = 0;  // sample frames per channel; the last block of a stream may hold fewer
    float interleaved[kBlockFrames * 2] = {};
};

}  // namespace zav::Mpeg
