// A GL buffer of vertex or index data, filled once for static drawing or refilled in place.
#pragma once

#include <cstddef>
#include <span>

#include <GLES3/gl3.h>

#include "Platform/Gfx/Context.h"
#include "Platform/OwnedName.h"

namespace zav::Gfx {

class Buffer {
public:
    enum class TargetHint : GLenum {
        Array = GL_ARRAY_BUFFER,                // vertex data
        ElementArray = GL_ELEMENT_ARRAY_BUFFER  // indices
    };

    explicit Buffer(TargetHint target = TargetHint::Array);

    GLuint id() const { return _id; }
    TargetHint targetHint() const { return _target; }
    std::size_t size() const { return _size; }

    // Replaces the contents (GL_STATIC_DRAW).
    Buffer& setData(const void* data, std::size_t size);
    template <typename T>
    Buffer& setData(std::span<const T> data)
    {
        return setData(data.data(), data.size_bytes());
    }
    // Replaces the contents of a buffer refilled often: written into the storage it has when they
    // fit, else into new storage of their size (GL_DYNAMIC_DRAW). The buffer's name stays.
    Buffer& updateData(const void* data, std::size_t size);
    template <typename T>
    Buffer& updateData(std::span<const T> data)
    {
        return updateData(data.data(), data.size_bytes());
    }

private:
    OwnedName<GLuint, Context::hasCurrent, glDeleteBuffers> _id;
    TargetHint _target;
    std::size_t _size = 0;
    std::size_t _capacity = 0;  // bytes of storage
};

}  // namespace zav::Gfx
