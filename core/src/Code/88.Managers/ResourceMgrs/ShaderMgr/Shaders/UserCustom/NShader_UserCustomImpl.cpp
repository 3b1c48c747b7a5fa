#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustomImpl.h"

#include <sstream>

#include "Platform/Console.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Shader.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

// The compiler may quote the file's bytes, which need not be text: anything but printable ASCII
// and line breaks is shown as '?'.
std::string Printable(std::string text)
{
    for (char& c : text)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f))
            c = '?';
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

NShader_UserCustomImpl::NShader_UserCustomImpl(std::wstring name) : NShader_SpriteImpl(std::move(name)) {}

bool NShader_UserCustomImpl::BuildFromFile(const std::string& file_bytes, std::string& message, bool& linking)
{
    // The Gfx layer's own lines become the one message the effect logs.
    std::ostringstream captured;
    const Console::Redirect errors(Console::Channel::error, captured);
    const Console::Redirect warnings(Console::Channel::warning, captured);

    Gfx::Shader vert(Gfx::Version::GLES300, Gfx::Shader::Type::Vertex);
    vert.addSource(Gfx::Generic::glslDefinitions).addSource(FlatVertexSource());
    Gfx::Shader frag(Gfx::Version::None, Gfx::Shader::Type::Fragment);
    frag.addSource(file_bytes);
    linking = false;
    if (!Gfx::Shader::compile({vert, frag})) {
        message = Printable(captured.str());
        return false;
    }
    attachShaders({vert, frag});
    if (!link()) {
        linking = true;
        message = Printable(captured.str());
        return false;
    }
    _timePassedFraction = uniformLocation("time_passed_fraction");
    _timePassedMs = uniformLocation("time_passed_ms");
    _timePassedDeltaMs = uniformLocation("time_passed_delta_ms");
    _textureOriginal = uniformLocation("texture_original");
    return true;
}

std::vector<std::pair<std::string, std::string>> NShader_UserCustomImpl::CheckUniformTypes(std::size_t var_count)
{
    std::vector<std::pair<std::string, std::string>> wrong;
    const auto expect = [&](const std::string& name, GLenum type, const char* type_name) {
        const GLenum declared = uniformType(name);
        if (declared == 0 || declared == type)
            return true;
        wrong.emplace_back(name, type_name);
        return false;
    };
    if (!expect("time_passed_fraction", GL_FLOAT, "float"))
        _timePassedFraction = -1;
    if (!expect("time_passed_ms", GL_FLOAT, "float"))
        _timePassedMs = -1;
    if (!expect("time_passed_delta_ms", GL_FLOAT, "float"))
        _timePassedDeltaMs = -1;
    if (!expect("texture_original", GL_SAMPLER_2D, "sampler2D"))
        _textureOriginal = -1;
    const bool matrix = expect("transformationProjectionMatrix", GL_FLOAT_MAT4, "mat4");
    const bool colour = expect("colour", GL_FLOAT_VEC4, "vec4");
    FindDrawerUniforms(matrix, colour);
    for (std::size_t i = 0; i != var_count; ++i) {
        const std::string name = "var" + std::to_string(i);
        if (!expect(name, GL_FLOAT, "float"))
            _uniform_cache[name] = -1;
    }
    setUniform(_textureOriginal, 0);
    return wrong;
}

void NShader_UserCustomImpl::bindTexture(Gfx::Texture2D& texture)
{
    if (_textureOriginal != -1)
        texture.bind(0);
}

void NShader_UserCustomImpl::setTimes(float fraction, float passed_ms, float delta_ms)
{
    setUniform(_timePassedFraction, fraction);
    setUniform(_timePassedMs, passed_ms);
    setUniform(_timePassedDeltaMs, delta_ms);
}

void NShader_UserCustomImpl::setVar(std::size_t index, float value)
{
    const std::string name = "var" + std::to_string(index);
    auto found = _uniform_cache.find(name);
    if (found == _uniform_cache.end()) {
        const GLint location = uniformLocation(name);
        // A uniform the file lacks is looked up again next time.
        if (location == -1)
            return;
        found = _uniform_cache.emplace(name, location).first;
    }
    setUniform(found->second, value);
}

}  // namespace zav
