// Base of every GL program: attach compiled shaders, link, look up and set uniforms, draw meshes.
// Linking never aborts: a failure answers false and the linker's log goes to the error channel.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>

#include <GLES3/gl3.h>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Shader.h"
#include "Platform/OwnedName.h"

namespace zav::Gfx {

class AbstractShaderProgram {
public:
    AbstractShaderProgram();
    virtual ~AbstractShaderProgram() = default;
    AbstractShaderProgram(AbstractShaderProgram&&) noexcept = default;
    AbstractShaderProgram& operator=(AbstractShaderProgram&&) noexcept = default;

    GLuint id() const { return _id; }
    bool isLinked() const { return _linked; }

    AbstractShaderProgram& attachShader(const Shader& shader);
    AbstractShaderProgram& attachShaders(std::initializer_list<std::reference_wrapper<const Shader>> shaders);
    bool link();

    // -1 when the program has no active uniform of that name; setting -1 does nothing.
    GLint uniformLocation(const std::string& name) const;
    // The declared type of an active uniform (GL_FLOAT, GL_SAMPLER_2D, ...); 0 when there is none.
    GLenum uniformType(const std::string& name) const;

    // Each binds the program, then sets the uniform.
    AbstractShaderProgram& setUniform(GLint location, int value);  // also sampler units
    AbstractShaderProgram& setUniform(GLint location, bool value);
    AbstractShaderProgram& setUniform(GLint location, unsigned int value);
    AbstractShaderProgram& setUniform(GLint location, float value);
    AbstractShaderProgram& setUniform(GLint location, const glm::vec2& value);
    AbstractShaderProgram& setUniform(GLint location, const glm::vec4& value);
    AbstractShaderProgram& setUniform(GLint location, const glm::uvec2& value);
    AbstractShaderProgram& setUniform(GLint location, const glm::mat3& value);
    AbstractShaderProgram& setUniform(GLint location, const glm::mat4& value);
    AbstractShaderProgram& setUniform(GLint location, std::span<const glm::vec4> values);
    AbstractShaderProgram& setUniform(GLint location, std::span<const glm::mat4> values);

    // Draws the mesh with this program; nothing when the program is not linked.
    void draw(const Mesh& mesh);

protected:
    // Binds the program when it is linked; false otherwise.
    bool use() const;

private:
    OwnedName<GLuint, Context::hasCurrent, glDeleteProgram> _id;
    bool _linked = false;
};

}  // namespace zav::Gfx
