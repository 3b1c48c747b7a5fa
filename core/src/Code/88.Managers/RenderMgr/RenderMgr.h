// The render manager: draws each frame into the window. Only the frame's clear is here yet; the
// render targets, the screen-space composition and the automatic shader come with the renderer.
#pragma once

#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav::Gfx {
class DefaultFramebuffer;
}

namespace zav {

class CRenderMgr : public CoreUtility::Singleton<CRenderMgr> {
public:
    CRenderMgr() = default;

    // Sizes the rendering for a render size in pixels. A size with a component of 0 or less is
    // refused (false): no render target can have it. The targets themselves come with the renderer.
    bool Init(CoreMath::Vector2i size);
    // The size of the last successful Init; (0, 0) before.
    CoreMath::Vector2i GetRenderSize() const { return _render_size; }
    // The window's framebuffer; the shell sets its viewport to the window's framebuffer size.
    Gfx::DefaultFramebuffer& GetWindowFramebuffer();

    // Advances the automatic layer-range shader; there is none to advance yet.
    void UpdateAutoShader() {}
    // Clears the window to the system variable windowClearColour (black without system variables).
    // Without a current GL context (headless hosts, tests) it does nothing.
    void Render();

private:
    CoreMath::Vector2i _render_size{0, 0};
};

// Drains GL's error queue: each pending error is one failed check naming the calling file and line;
// running out of memory also releases unused resources. Nothing to drain without a current context.
void TVCORE_CHECK_RENDERER_STATUS_IMPL(const char* file, int line);

}  // namespace zav
