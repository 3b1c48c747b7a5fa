// One GLSL shader stage, built from source texts. Compiling never aborts: failures answer false
// and the compiler's log goes to the error channel.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <GLES3/gl3.h>

#include "Platform/Gfx/Context.h"
#include "Platform/OwnedName.h"

namespace zav::Gfx {

class Shader {
public:
    enum class Type : GLenum {
        Vertex = GL_VERTEX_SHADER,
        Fragment = GL_FRAGMENT_SHADER,
    };

    // GLES300 puts "#version 300 es" before the sources; None adds nothing.
    Shader(Version version, Type type);

    GLuint id() const { return _id; }
    Type type() const { return _type; }
    // The texts handed to the compiler, in order (the version line first, when there is one).
    const std::vector<std::string>& sources() const { return _sources; }

    Shader& addSource(std::string source);

    bool compile();
    // Compiles every shader; true when all succeeded. Each failure writes its log.
    static bool compile(std::initializer_list<std::reference_wrapper<Shader>> shaders);

private:
    OwnedName<GLuint, Context::hasCurrent, glDeleteShader> _id;
    Type _type;
    std::vector<std::string> _sources;
};

}  // namespace zav::Gfx
