/*
 * Collects source texts in order and hands them to GL together at compile time, so a version line,
 * shared definitions and a body can be added separately. Compiling reads the log on success too,
 * because drivers may put warnings there.
 */
#include "Platform/Gfx/Shader.h"

#include <utility>

#include "Platform/Console.h"
#include "Platform/Gfx/InfoLog.h"

namespace zav::Gfx {

namespace {

const char* stageName(Shader::Type type)
{
    return type == Shader::Type::Vertex ? "vertex" : "fragment";
}

}  // namespace

Shader::Shader(Version version, Type type) : _id(glCreateShader(static_cast<GLenum>(type))), _type(type)
{
    // GLSL requires the version directive ahead of any other code, so it goes in before addSource
    // can be called.
    if (version == Version::GLES300)
        _sources.emplace_back("#version 300 es\n");
}

Shader& Shader::addSource(std::string source)
{
    if (!source.empty())
        _sources.push_back(std::move(source));
    return *this;
}

bool Shader::compile()
{
    // These pointers refer into _sources, which must not change until glShaderSource has copied
    // the texts.
    std::vector<const char*> texts;
    std::vector<GLint> lengths;
    for (const std::string& source : _sources) {
        texts.push_back(source.data());
        lengths.push_back(static_cast<GLint>(source.size()));
    }
    glShaderSource(_id, static_cast<GLsizei>(texts.size()), texts.data(), lengths.data());
    glCompileShader(_id);

    GLint success = GL_FALSE;
    glGetShaderiv(_id, GL_COMPILE_STATUS, &success);
    const std::string log = ReadInfoLog(_id, glGetShaderiv, glGetShaderInfoLog);

    if (success != GL_TRUE) {
        Console::Error() << "Gfx::Shader::compile(): compilation of" << stageName(_type)
                         << "shader failed with the following message:\n" + log;
        return false;
    }
    if (!log.empty())
        Console::Warning() << "Gfx::Shader::compile():" << stageName(_type)
                           << "shader compiled with the following message:\n" + log;
    return true;
}

bool Shader::compile(std::initializer_list<std::reference_wrapper<Shader>> shaders)
{
    bool all = true;
    // compile() stands left of &&, so a failed shader does not stop the later ones from being
    // compiled and logged.
    for (Shader& shader : shaders)
        all = shader.compile() && all;
    return all;
}

}  // namespace zav::Gfx
