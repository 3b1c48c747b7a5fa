// What GL tests of the renderer draw with: the GL fixture's context plus a headless core
// (application type 3, where the conditional status check runs) with one engine state (system
// variables, root, camera), the camera manager and the render manager at a small render size.
#pragma once

#include <glm/vec4.hpp>

#include "Code/90.Utility/Vector.h"
#include "Support/RecordingApp.h"

namespace zav {
class CCameraMgr;
class CRenderMgr;
class Entities;
class RenderBuffer;
class SysVars;
}  // namespace zav

namespace zav::Testing {

class RenderHost {
public:
    // Needs a current context. The render manager is initialised at the size.
    explicit RenderHost(CoreMath::Vector2i render_size = {32, 16});
    ~RenderHost();
    RenderHost(const RenderHost&) = delete;
    RenderHost& operator=(const RenderHost&) = delete;

    CRenderMgr& Render() const;
    CCameraMgr& Camera() const;
    SysVars& Vars() const;
    Entities& Ents() const;

    // RGBA of the pixel counted from the top-left, of the window or of a target.
    static glm::ivec4 WindowPixel(int x, int y);
    static glm::ivec4 TargetPixel(RenderBuffer& target, int x, int y);

    RecordingApp app{3};
};

}  // namespace zav::Testing
