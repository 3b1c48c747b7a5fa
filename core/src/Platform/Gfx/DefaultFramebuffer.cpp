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

}  // namespace zav::Gfx
