// The renderers a started script host draws through, for tests that read its frames back: the
// buffer cache, the shaders and the render manager at one render size, released at the end.
#pragma once

#include "Code/90.Utility/Vector.h"
#include "Platform/Image/Image2D.h"

namespace zav::Testing {

class HostRenderers {
public:
    // Needs a current context and a started host, whose viewport takes the size.
    explicit HostRenderers(CoreMath::Vector2i renderSize);
    ~HostRenderers();
    HostRenderers(const HostRenderers&) = delete;
    HostRenderers& operator=(const HostRenderers&) = delete;

    bool valid() const { return _valid; }
    // One frame as the core draws it; the window holds it afterwards.
    bool Render() const;
    // Render(), then the picture read back from the main buffer (bottom row first).
    Image::Image2D Frame() const;

private:
    bool _valid = false;
};

}  // namespace zav::Testing
