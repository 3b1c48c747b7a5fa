// Global GL render state: blending, the depth test, and the GL error queue.
#pragma once

#include <ostream>

#include <GLES3/gl3.h>

#include "Code/90.Utility/Range.h"

namespace zav::Gfx {

class Renderer {
public:
    enum class Feature : GLenum {
        Blending = GL_BLEND,
        DepthTest = GL_DEPTH_TEST,
        ScissorTest = GL_SCISSOR_TEST,
    };

    enum class DepthFunction : GLenum {
        Never = GL_NEVER,
        Less = GL_LESS,
        Equal = GL_EQUAL,
        LessOrEqual = GL_LEQUAL,
        Greater = GL_GREATER,
        NotEqual = GL_NOTEQUAL,
        GreaterOrEqual = GL_GEQUAL,
        Always = GL_ALWAYS,
    };

    enum class Error : GLenum {
        NoError = GL_NO_ERROR,
        InvalidEnum = GL_INVALID_ENUM,
        InvalidValue = GL_INVALID_VALUE,
        InvalidOperation = GL_INVALID_OPERATION,
        InvalidFramebufferOperation = GL_INVALID_FRAMEBUFFER_OPERATION,
        OutOfMemory = GL_OUT_OF_MEMORY,
    };

    static void enable(Feature feature);
    static void disable(Feature feature);

    // glBlendFuncSeparate and glBlendEquationSeparate, from raw GL values (as blend modes and
    // saves store them).
    static void setBlendFunction(GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha,
                                 GLenum destinationAlpha);
    static void setBlendEquation(GLenum rgb, GLenum alpha);

    static void setDepthMask(bool enabled);
    // The scissor box in window coordinates (origin bottom-left); it applies while ScissorTest is on.
    static void setScissor(const CoreMath::Range2Di& area);
    static void setDepthFunction(DepthFunction function);
    // glFinish: returns once every command given so far has been carried out.
    static void finish();

    // Takes the next error from GL's queue; NoError when it is empty.
    static Error error();
};

// "GL::Renderer::Error::InvalidEnum" and so on.
std::ostream& operator<<(std::ostream& out, Renderer::Error error);

}  // namespace zav::Gfx
