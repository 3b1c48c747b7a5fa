/*
 * Drives a GL program from its attached shaders through linking to uniform uploads and draws. The
 * order is attach, link, look up locations, set uniforms, draw. link() records its outcome in
 * _linked, and the lookups, uploads and draws test that flag, so on an unlinked program they do
 * nothing or answer "none". Setters and draws bind the program through use() and leave it bound.
 */
#include "Platform/Gfx/AbstractShaderProgram.h"

#include <algorithm>
#include <string_view>

#include <glm/gtc/type_ptr.hpp>

#include "Platform/Console.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/InfoLog.h"

namespace zav::Gfx {

AbstractShaderProgram::AbstractShaderProgram() : _id(glCreateProgram()) {}

AbstractShaderProgram& AbstractShaderProgram::attachShader(const Shader& shader)
{
    glAttachShader(_id, shader.id());
    return *this;
}

AbstractShaderProgram& AbstractShaderProgram::attachShaders(
    std::initializer_list<std::reference_wrapper<const Shader>> shaders)
{
    for (const Shader& shader : shaders)
        attachShader(shader);
    return *this;
}

// A repeated link overwrites _linked, so a failed one turns an earlier success off. Locations may
// change with a relink and have to be looked up again.
bool AbstractShaderProgram::link()
{
    glLinkProgram(_id);
    GLint success = GL_FALSE;
    glGetProgramiv(_id, GL_LINK_STATUS, &success);
    // Read on success too, since a linker may have remarks on a program it accepts.
    const std::string log = ReadInfoLog(_id, glGetProgramiv, glGetProgramInfoLog);
    _linked = success == GL_TRUE;
    if (!_linked)
        Console::Error() << "Gfx::AbstractShaderProgram::link(): linking failed with the following message:\n" + log;
    else if (!log.empty())
        Console::Warning() << "Gfx::AbstractShaderProgram::link(): linking succeeded with the following message:\n" + log;
    return _linked;
}

GLint AbstractShaderProgram::uniformLocation(const std::string& name) const
{
    if (!_linked)
        return -1;
    return glGetUniformLocation(_id, name.c_str());
}

GLenum AbstractShaderProgram::uniformType(const std::string& name) const
{
    if (!_linked)
        return 0;
    GLint count = 0, longest = 0;
    glGetProgramiv(_id, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(_id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // The longest length counts the closing null: with "color" as the sole uniform it is 6. With
    // no uniforms it is 0, and the buffer still gets one byte.
    std::string found(static_cast<std::size_t>(std::max(longest, 1)), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(_id, static_cast<GLuint>(i), longest, &length, &size, &type, found.data());
        // The length leaves out the null, so the view hides leftovers of a longer name read
        // before. GL reports an array as "name[0]", so an array is found only with that suffix.
        if (std::string_view(found.data(), static_cast<std::size_t>(length)) == name)
            return type;
    }
    return 0;
}

bool AbstractShaderProgram::use() const
{
    if (!_linked)
        return false;
    glUseProgram(_id);
    return true;
}

// glUniform calls write to the bound program, hence use() first. A negative location is turned
// away before it, which leaves the current binding alone.
AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, int value)
{
    if (location >= 0 && use())
        glUniform1i(location, value);
    return *this;
}

AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, bool value)
{
    return setUniform(location, value ? 1 : 0);
}

// Needs its own GL call: glUniform1i on a uint uniform is an error.
AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, unsigned int value)
{
    if (location >= 0 && use())
        glUniform1ui(location, value);
    return *this;
}

AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, float value)
{
    if (location >= 0 && use())
        glUniform1f(location, value);
    return *this;
}

AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, const glm::vec2& value)
{
    if (location >= 0 && use())
        glUniform2fv(location, 1, glm::value_ptr(value));
    return *this;
}

AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, const glm::vec4& value)
{
    if (location >= 0 && use())
        glUniform4fv(location, 1, glm::value_ptr(value));
    return *this;
}

AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, const glm::uvec2& value)
{
    if (location >= 0 && use())
        glUniform2uiv(location, 1, glm::value_ptr(value));
    return *this;
}

// GL_FALSE because glm already stores matrices column by column, as GL reads them.
AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, const glm::mat3& value)
{
    if (location >= 0 && use())
        glUniformMatrix3fv(location, 1, GL_FALSE, glm::value_ptr(value));
    return *this;
}

AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, const glm::mat4& value)
{
    if (location >= 0 && use())
        glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(value));
    return *this;
}

// The count is in vectors, not floats: three values pass 3 and upload 12 floats. The empty check
// must precede values[0], which an empty span does not have.
AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, std::span<const glm::vec4> values)
{
    if (location >= 0 && !values.empty() && use())
        glUniform4fv(location, static_cast<GLsizei>(values.size()), glm::value_ptr(values[0]));
    return *this;
}

AbstractShaderProgram& AbstractShaderProgram::setUniform(GLint location, std::span<const glm::mat4> values)
{
    if (location >= 0 && !values.empty() && use())
        glUniformMatrix4fv(location, static_cast<GLsizei>(values.size()), GL_FALSE, glm::value_ptr(values[0]));
    return *this;
}

void AbstractShaderProgram::draw(const Mesh& mesh)
{
    if (use())
        mesh.drawInternal();
}

}  // namespace zav::Gfx
