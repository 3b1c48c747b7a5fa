/*
 * Uploads by binding the buffer, filling it and unbinding it, while _capacity tracks the storage
 * so that updateData() can tell a refill from growth.
 */
#include "Platform/Gfx/Buffer.h"

#include "Platform/Gfx/Context.h"

namespace zav::Gfx {

Buffer::Buffer(TargetHint target) : _id(decltype(_id)::generate(glGenBuffers)), _target(target) {}

Buffer& Buffer::setData(const void* data, std::size_t size)
{
    const auto target = static_cast<GLenum>(_target);
    // The element-array binding belongs to the bound vertex array; make sure none is.
    if (_target == TargetHint::ElementArray)
        glBindVertexArray(0);
    glBindBuffer(target, _id);
    glBufferData(target, static_cast<GLsizeiptr>(size), data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    _size = _capacity = size;
    return *this;
}

Buffer& Buffer::updateData(const void* data, std::size_t size)
{
    const auto target = static_cast<GLenum>(_target);
    if (_target == TargetHint::ElementArray)
        glBindVertexArray(0);
    glBindBuffer(target, _id);
    // With 100 bytes of storage, 60 are written in place and 160 get new storage. A size of 0
    // takes neither branch: the storage stays and only _size becomes 0.
    if (size <= _capacity && size > 0) {
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), data);
    } else if (size > _capacity) {
        glBufferData(target, static_cast<GLsizeiptr>(size), data, GL_DYNAMIC_DRAW);
        _capacity = size;
    }
    glBindBuffer(target, 0);
    _size = size;
    return *this;
}

}  // namespace zav::Gfx
