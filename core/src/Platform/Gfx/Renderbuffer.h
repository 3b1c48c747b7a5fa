// A GL renderbuffer: the depth attachment of render targets.
#pragma once

#include <GLES3/gl3.h>
#include <glm/vec2.hpp>

namespace zav::Gfx {

enum class RenderbufferFormat : GLenum {
    DepthComponent32F = GL_DEPTH_COMPONENT32F,
};

class Renderbuffer {
public:
    Renderbuffer();
    ~Renderbuffer();
    Renderbuffer(Renderbuffer&& other) noexcept;
    Renderbuffer& operator=(Renderbuffer&& other) noexcept;
    Renderbuffer(const Renderbuffer&) = delete;
    Renderbuffer& operator=(const Renderbuffer&) = delete;

    GLuint id() const { return _id; }
    Renderbuffer& setStorage(RenderbufferFormat format, glm::ivec2 size);
    glm::ivec2 size() const { return _size; }

private:
    void release();

    GLuint _id = 0;
    glm::ivec2 _size{0, 0};
};

}  // namespace zav::Gfx
