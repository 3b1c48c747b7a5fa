// A GL renderbuffer: the depth attachment of render targets.
#pragma once

#include <GLES3/gl3.h>
#include <glm/vec2.hpp>

#include "Platform/Gfx/Context.h"
#include "Platform/OwnedName.h"

namespace zav::Gfx {

// Pairs an owned renderbuffer name with the size last passed to setStorage, which is 0 by 0 until
// then; the format enumerators hold GL values, so a cast is enough to pass them on.
enum class RenderbufferFormat : GLenum {
    DepthComponent32F = GL_DEPTH_COMPONENT32F,
};

class Renderbuffer {
public:
    Renderbuffer();

    GLuint id() const { return _id; }
    Renderbuffer& setStorage(RenderbufferFormat format, glm::ivec2 size);
    glm::ivec2 size() const { return _size; }

private:
    OwnedName<GLuint, Context::hasCurrent, glDeleteRenderbuffers> _id;
    glm::ivec2 _size{0, 0};
};

}  // namespace zav::Gfx
