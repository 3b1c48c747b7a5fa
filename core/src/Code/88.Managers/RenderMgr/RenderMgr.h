// The render manager: draws each frame into the window. Only the frame's clear is here yet; the
// render targets, the screen-space composition and the automatic shader come with the renderer.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CRenderMgr : public CoreUtility::Singleton<CRenderMgr> {
public:
    CRenderMgr() = default;

    // Advances the automatic layer-range shader; there is none to advance yet.
    void UpdateAutoShader() {}
    // Clears the window to black. Without a current GL context (headless hosts, tests) it does nothing.
    void Render();
};

// Drains GL's error queue: each pending error is one failed check naming the calling file and line;
// running out of memory also releases unused resources. Nothing to drain without a current context.
void TVCORE_CHECK_RENDERER_STATUS_IMPL(const char* file, int line);

}  // namespace zav
