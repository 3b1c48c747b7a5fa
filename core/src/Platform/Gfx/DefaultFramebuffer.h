// The window's framebuffer (GL name 0): the back buffer the finished picture is drawn into.
#pragma once

#include "Platform/Gfx/AbstractFramebuffer.h"
#include "Platform/Gfx/Context.h"

namespace zav::Gfx {

class DefaultFramebuffer : public AbstractFramebuffer {
public:
    // No GL work: the viewport is empty until the application sets it to the window's size.
    DefaultFramebuffer() : AbstractFramebuffer({}, GL_BACK, {}) {}

    // Clears the back buffer's colour (glClearBuffer); binds it for drawing, keeps the viewport.
    DefaultFramebuffer& clearColor(const Color4& color);

    // True when the window stores a picture as an RGBA8 target does: 8 bits for each of red,
    // green and blue, and one sample a pixel. Binds it for drawing.
    bool holdsEightBitColourUnsampled();
};

extern DefaultFramebuffer defaultFramebuffer;

}  // namespace zav::Gfx
