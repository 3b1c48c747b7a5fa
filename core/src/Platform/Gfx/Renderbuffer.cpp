/*
 * Creates a renderbuffer name on construction and allocates its storage on request, leaving the
 * binding at 0 afterwards and not at whatever was bound before.
 */
#include "Platform/Gfx/Renderbuffer.h"

#include "Platform/Gfx/Context.h"

namespace zav::Gfx {

Renderbuffer::Renderbuffer() : _id(decltype(_id)::generate(glGenRenderbuffers)) {}

Renderbuffer& Renderbuffer::setStorage(RenderbufferFormat format, glm::ivec2 size)
{
    glBindRenderbuffer(GL_RENDERBUFFER, _id);
    glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(format), size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    _size = size;
    return *this;
}

}  // namespace zav::Gfx
