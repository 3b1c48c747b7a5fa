#include "Platform/Gfx/Renderbuffer.h"

#include <utility>

#include "Platform/Gfx/Context.h"

namespace zav::Gfx {

Renderbuffer::Renderbuffer()
{
    glGenRenderbuffers(1, &_id);
}

Renderbuffer::~Renderbuffer()
{
    release();
}

Renderbuffer::Renderbuffer(Renderbuffer&& other) noexcept
    : _id(std::exchange(other._id, 0)), _size(std::exchange(other._size, glm::ivec2(0)))
{
}

Renderbuffer& Renderbuffer::operator=(Renderbuffer&& other) noexcept
{
    if (this != &other) {
        release();
        _id = std::exchange(other._id, 0);
        _size = std::exchange(other._size, glm::ivec2(0));
    }
    return *this;
}

void Renderbuffer::release()
{
    if (_id != 0 && Context::hasCurrent())
        glDeleteRenderbuffers(1, &_id);
    _id = 0;
}

Renderbuffer& Renderbuffer::setStorage(RenderbufferFormat format, glm::ivec2 size)
{
    glBindRenderbuffer(GL_RENDERBUFFER, _id);
    glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(format), size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    _size = size;
    return *this;
}

}  // namespace zav::Gfx
