/*
 * Forwards each call straight to the current GL context. No state is cached here, so a setting
 * lasts until some other call changes it, and code that needs a particular state has to set it.
 */
#include "Platform/Gfx/Renderer.h"

#include "Platform/Gfx/EnumName.h"

namespace zav::Gfx {

void Renderer::enable(Feature feature)
{
    glEnable(static_cast<GLenum>(feature));
}

void Renderer::disable(Feature feature)
{
    glDisable(static_cast<GLenum>(feature));
}

void Renderer::setBlendFunction(GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha,
                                GLenum destinationAlpha)
{
    glBlendFuncSeparate(sourceRgb, destinationRgb, sourceAlpha, destinationAlpha);
}

void Renderer::setBlendEquation(GLenum rgb, GLenum alpha)
{
    glBlendEquationSeparate(rgb, alpha);
}

void Renderer::setScissor(const CoreMath::Range2Di& area)
{
    // GL takes a corner and an extent, not two corners: a box from (10, 20) to (110, 70) is passed
    // as 10, 20, 100, 50.
    glScissor(area.min.x, area.min.y, area.sizeX(), area.sizeY());
}

void Renderer::setDepthMask(bool enabled)
{
    // The mask also governs clearing: while it is off, glClear leaves the depth buffer untouched.
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void Renderer::setDepthFunction(DepthFunction function)
{
    glDepthFunc(static_cast<GLenum>(function));
}

void Renderer::finish()
{
    glFinish();
}

Renderer::Error Renderer::error()
{
    return static_cast<Error>(glGetError());
}

std::ostream& operator<<(std::ostream& out, Renderer::Error error)
{
    using E = Renderer::Error;
    return writeEnumName(out, "GL::Renderer::Error", error,
                         {{E::NoError, "NoError"}, {E::InvalidEnum, "InvalidEnum"}, {E::InvalidValue, "InvalidValue"},
                          {E::InvalidOperation, "InvalidOperation"},
                          {E::InvalidFramebufferOperation, "InvalidFramebufferOperation"},
                          {E::OutOfMemory, "OutOfMemory"}});
}

}  // namespace zav::Gfx
