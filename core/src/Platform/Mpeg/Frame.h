// One decoded picture of an MPEG-1 stream: three 8-bit planes, luma then Cb and Cr.
#pragma once

#include <cstdint>

namespace zav::Mpeg {

// A plane's width is its row stride, so it can exceed the picture; its height is the picture's
// (the chroma planes' rounded up). The uploader crops to the picture.
struct Plane {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* data = nullptr;
};

struct Frame {
    double time = 0.0;  // seconds from the start of the stream
    uint32_t width = 0;
    uint32_t height = 0;
    Plane y;
    Plane cb;
    Plane cr;
};

}  // namespace zav::Mpeg
