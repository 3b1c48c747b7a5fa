#include "Platform/Gfx/Mesh.h"

#include <utility>

#include "Platform/Gfx/AbstractFramebuffer.h"
#include "Platform/Gfx/Context.h"

namespace zav::Gfx {

std::size_t indexSize(MeshIndexType type)
{
    return type == MeshIndexType::UnsignedInt ? 4 : 2;
}

Mesh::Mesh(MeshPrimitive primitive) : _id(decltype(_id)::generate(glGenVertexArrays)), _primitive(primitive) {}

Mesh& Mesh::setPrimitive(MeshPrimitive primitive)
{
    _primitive = primitive;
    return *this;
}

Mesh& Mesh::setCount(int count)
{
    _count = count < 0 ? 0 : count;
    return *this;
}

Mesh& Mesh::addVertexBuffer(Buffer&& buffer, GLintptr offset, const std::vector<VertexAttribute>& attributes)
{
    GLsizei stride = 0;
    for (const VertexAttribute& attribute : attributes)
        stride += attribute.size();

    glBindVertexArray(_id);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    GLintptr at = offset;
    for (const VertexAttribute& attribute : attributes) {
        const auto* pointer = reinterpret_cast<const void*>(at);
        glEnableVertexAttribArray(attribute.location);
        if (attribute.type == VertexAttribute::Type::UnsignedInt)
            glVertexAttribIPointer(attribute.location, attribute.components, GL_UNSIGNED_INT, stride, pointer);
        else
            glVertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, stride, pointer);
        at += attribute.size();
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    _buffers.push_back(std::move(buffer));
    return *this;
}

Mesh& Mesh::setIndexBuffer(Buffer&& buffer, GLintptr offset, MeshIndexType type)
{
    glBindVertexArray(_id);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.id());
    glBindVertexArray(0);

    _indexed = true;
    _indexType = type;
    _indexOffset = offset;
    _buffers.push_back(std::move(buffer));
    return *this;
}

void Mesh::drawInternal() const
{
    if (_count == 0)
        return;
    AbstractFramebuffer::countColourWrite();
    glBindVertexArray(_id);
    if (_indexed)
        glDrawElements(static_cast<GLenum>(_primitive), _count, static_cast<GLenum>(_indexType),
                       reinterpret_cast<const void*>(_indexOffset));
    else
        glDrawArrays(static_cast<GLenum>(_primitive), 0, _count);
    // Leave no vertex array bound, so later element-array uploads cannot change this one.
    glBindVertexArray(0);
}

}  // namespace zav::Gfx
