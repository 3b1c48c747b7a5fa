#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"

#include <cstdlib>
#include <utility>

#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Shader.h"
#include "Platform/Os.h"

namespace zav {

namespace {

constexpr const char* flatVertex = R"(//#version 100
layout(location = POSITION_ATTRIBUTE_LOCATION) in highp vec3 position;
layout(location = TEXTURECOORDINATES_ATTRIBUTE_LOCATION) in highp vec2 textureCoordinates;
uniform highp mat4 transformationProjectionMatrix;
uniform mediump vec4 colour;
out highp vec4 v_texCoords;
out mediump vec4 v_colour;

void main()
{
    gl_Position = transformationProjectionMatrix * vec4(position, 1.0);
    v_texCoords = vec4(textureCoordinates, 0.0, 1.0);
    v_colour = colour;
}
)";

NShader_SpriteImpl::FragmentFilter& Filter()
{
    static NShader_SpriteImpl::FragmentFilter filter;
    return filter;
}

}  // namespace

void NShader_SpriteImpl::SetFragmentFilterForTests(FragmentFilter filter) { Filter() = std::move(filter); }

const char* NShader_SpriteImpl::FlatVertexSource() { return flatVertex; }

NShader_SpriteImpl::NShader_SpriteImpl(std::wstring name) : NShader_AbstractImpl(std::move(name))
{
    if (!Gfx::Context::isVersionSupported(Gfx::Version::GLES300)) {
        Console::Error() << "Gfx::Context: required version" << Gfx::Version::GLES300 << "is not supported";
        std::abort();
    }
}

void NShader_SpriteImpl::bindTexture(Gfx::Texture2D& /*texture*/)
{
    Os::BreakIfDebuggerPresent(false);
}

NShader_SpriteImpl& NShader_SpriteImpl::setTransformationProjectionMatrix(const glm::mat4& matrix)
{
    setUniform(_transformationProjectionMatrixUniform, matrix);
    return *this;
}

NShader_SpriteImpl& NShader_SpriteImpl::setColour(const glm::vec4& colour)
{
    setUniform(_colourUniform, colour);
    return *this;
}

bool NShader_SpriteImpl::Build(const std::string& vertex_body, const std::string& fragment_body, const char* file,
                               int line)
{
    std::string fragment = fragment_body;
    if (Filter())
        Filter()(GetName(), fragment);
    Gfx::Shader vert(Gfx::Version::GLES300, Gfx::Shader::Type::Vertex);
    vert.addSource(Gfx::Generic::glslDefinitions).addSource(vertex_body);
    Gfx::Shader frag(Gfx::Version::GLES300, Gfx::Shader::Type::Fragment);
    frag.addSource(fragment);
    if (!Gfx::Shader::compile({vert, frag})) {
        Console::Error() << "Assertion GL::Shader::compile({ vert, frag }) failed at" << ShortenSourcePath(file) + ":" +
                                                                                              std::to_string(line);
        return false;
    }
    attachShaders({vert, frag});
    if (!link()) {
        Console::Error() << "Assertion link() failed at" << ShortenSourcePath(file) + ":" + std::to_string(line);
        return false;
    }
    FindDrawerUniforms(true, true);
    return true;
}

void NShader_SpriteImpl::FindDrawerUniforms(bool matrix, bool colour)
{
    _transformationProjectionMatrixUniform = matrix ? uniformLocation("transformationProjectionMatrix") : -1;
    _colourUniform = colour ? uniformLocation("colour") : -1;
    setTransformationProjectionMatrix(glm::mat4(1.0f));
    setColour(glm::vec4(1.0f));
}

}  // namespace zav
