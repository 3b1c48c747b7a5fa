#include "Platform/Gfx/Renderer.h"

#include <ios>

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
    glScissor(area.min.x, area.min.y, area.sizeX(), area.sizeY());
}

void Renderer::setDepthMask(bool enabled)
{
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
    out << "GL::Renderer::Error";
    switch (error) {
    case Renderer::Error::NoError:
        return out << "::NoError";
    case Renderer::Error::InvalidEnum:
        return out << "::InvalidEnum";
    case Renderer::Error::InvalidValue:
        return out << "::InvalidValue";
    case Renderer::Error::InvalidOperation:
        return out << "::InvalidOperation";
    case Renderer::Error::InvalidFramebufferOperation:
        return out << "::InvalidFramebufferOperation";
    case Renderer::Error::OutOfMemory:
        return out << "::OutOfMemory";
    }
    const auto flags = out.flags();
    out << "(0x" << std::hex << static_cast<GLenum>(error) << ")";
    out.flags(flags);
    return out;
}

}  // namespace zav::Gfx
