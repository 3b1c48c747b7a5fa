#include "Platform/Gfx/LineProgram.h"

#include "Platform/Console.h"
#include "Platform/Gfx/GenericAttributes.h"

namespace zav::Gfx {

namespace {

constexpr const char* vertexSource = R"(
layout(location = POSITION_ATTRIBUTE_LOCATION) in highp vec4 position;
uniform highp mat4 transformationProjectionMatrix;

void main()
{
    gl_Position = transformationProjectionMatrix * position;
}
)";

constexpr const char* fragmentSource = R"(
precision mediump float;
uniform lowp vec4 color;
out lowp vec4 fragmentColor;

void main()
{
    fragmentColor = color;
}
)";

}  // namespace

LineProgram::LineProgram()
{
    if (!Context::isVersionSupported(Version::GLES300)) {
        Console::Error() << "Gfx::LineProgram: required version" << Version::GLES300 << "is not supported";
        return;
    }
    Shader vertex(Version::GLES300, Shader::Type::Vertex);
    vertex.addSource(Generic::glslDefinitions).addSource(vertexSource);
    Shader fragment(Version::GLES300, Shader::Type::Fragment);
    fragment.addSource(fragmentSource);
    if (!Shader::compile({vertex, fragment}))
        return;
    attachShaders({vertex, fragment});
    if (!link())
        return;

    _colorUniform = uniformLocation("color");
    _transformationProjectionMatrixUniform = uniformLocation("transformationProjectionMatrix");
    setColor(Color4(1.0f));
    setTransformationProjectionMatrix(glm::mat4(1.0f));
}

LineProgram& LineProgram::setColor(const Color4& color)
{
    setUniform(_colorUniform, color);
    return *this;
}

LineProgram& LineProgram::setTransformationProjectionMatrix(const glm::mat4& matrix)
{
    setUniform(_transformationProjectionMatrixUniform, matrix);
    return *this;
}

}  // namespace zav::Gfx
