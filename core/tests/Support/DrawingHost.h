// The drawing set-up of the benchmarks that time frames: a GL context of their own, a script host
// started on it and the renderers it draws through at 1280 x 720.
#pragma once

#include <memory>

#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

class DrawingHost {
public:
    // The host with no script lines (a benchmark's lines come from its code), the view set to
    // 1280 x 720 and one step run; false when there is no GL context or the host does not start.
    // The game's files are written before.
    bool Start();
    // One frame drawn through the renderers; false when they cannot draw.
    bool DrawFrame() const;

    // Made first and gone last: the host's GL objects live in it.
    Test::GlContext gl;
    ScriptHost host;
    std::unique_ptr<HostRenderers> renderers;
};

}  // namespace zav::Testing
