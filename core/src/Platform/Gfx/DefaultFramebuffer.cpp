/*
 * Clears the window's back buffer and checks its pixel layout, both after binding it for drawing.
 */
#include "Platform/Gfx/DefaultFramebuffer.h"

namespace zav::Gfx {

DefaultFramebuffer defaultFramebuffer;

DefaultFramebuffer& DefaultFramebuffer::clearColor(const Color4& color)
{
    bindForDraw();
    countColourWrite();
    glClearBufferfv(GL_COLOR, 0, &color[0]);
    return *this;
}

bool DefaultFramebuffer::holdsEightBitColourUnsampled()
{
    // The bit and sample queries describe the framebuffer bound for drawing, so this must come
    // first.
    bindForDraw();
    GLint red = 0, green = 0, blue = 0, samples = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_SAMPLES, &samples);
    return red == 8 && green == 8 && blue == 8 && samples == 0;
}

}  // namespace zav::Gfx
