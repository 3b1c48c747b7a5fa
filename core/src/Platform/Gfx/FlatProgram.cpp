/*
 * Builds one of two shader variants from shared sources and feeds its uniforms. The constructor
 * compiles, links, looks up locations and sets defaults; if it returns early, the locations stay
 * -1 and the setters do nothing.
 */
#include "Platform/Gfx/FlatProgram.h"

#include "Platform/Console.h"
#include "Platform/Gfx/GenericAttributes.h"

namespace zav::Gfx {

namespace {

// The third component 1.0 lets the matrix's last column shift the coordinates: scale 0.5 with
// shift (0.5, 0) takes (1, 0) to (1, 0) and (0, 0) to (0.5, 0).
constexpr const char* vertexSource = R"(
layout(location = POSITION_ATTRIBUTE_LOCATION) in highp vec4 position;
uniform highp mat4 transformationProjectionMatrix;
#ifdef TEXTURED
layout(location = TEXTURECOORDINATES_ATTRIBUTE_LOCATION) in mediump vec2 textureCoordinates;
uniform mediump mat3 textureMatrix;
out mediump vec2 interpolatedTextureCoordinates;
#endif

void main()
{
    gl_Position = transformationProjectionMatrix * position;
#ifdef TEXTURED
    interpolatedTextureCoordinates = (textureMatrix * vec3(textureCoordinates, 1.0)).xy;
#endif
}
)";

constexpr const char* fragmentSource = R"(
precision mediump float;
uniform lowp vec4 color;
#ifdef TEXTURED
uniform lowp sampler2D textureData;
in mediump vec2 interpolatedTextureCoordinates;
#endif
out lowp vec4 fragmentColor;

void main()
{
#ifdef TEXTURED
    fragmentColor = texture(textureData, interpolatedTextureCoordinates) * color;
#else
    fragmentColor = color;
#endif
}
)";

}  // namespace

FlatProgram::FlatProgram(Kind kind) : _kind(kind)
{
    if (!Context::isVersionSupported(Version::GLES300)) {
        Console::Error() << "Gfx::FlatProgram: required version" << Version::GLES300 << "is not supported";
        return;
    }
    // Both stages get the same define, ahead of their source, so their #ifdef branches agree on
    // the interpolated coordinates.
    const char* defines = kind == Kind::Textured ? "#define TEXTURED\n" : "";
    Shader vertex(Version::GLES300, Shader::Type::Vertex);
    vertex.addSource(defines).addSource(Generic::glslDefinitions).addSource(vertexSource);
    Shader fragment(Version::GLES300, Shader::Type::Fragment);
    fragment.addSource(defines).addSource(fragmentSource);
    if (!Shader::compile({vertex, fragment}))
        return;
    attachShaders({vertex, fragment});
    if (!link())
        return;

    _colorUniform = uniformLocation("color");
    _transformationProjectionMatrixUniform = uniformLocation("transformationProjectionMatrix");
    // Uniforms start at zero after linking, which would give a transparent black colour and
    // collapse every vertex, so usable defaults are set here.
    setColor(Color4(1.0f));
    setTransformationProjectionMatrix(glm::mat4(1.0f));
    if (kind == Kind::Textured) {
        _textureMatrixUniform = uniformLocation("textureMatrix");
        setTextureMatrix(glm::mat3(1.0f));
        // Unit 0 has to match the one bindTexture() binds to.
        setUniform(uniformLocation("textureData"), 0);
    }
}

FlatProgram& FlatProgram::setColor(const Color4& color)
{
    setUniform(_colorUniform, color);
    return *this;
}

FlatProgram& FlatProgram::setTransformationProjectionMatrix(const glm::mat4& matrix)
{
    setUniform(_transformationProjectionMatrixUniform, matrix);
    return *this;
}

// In the Colour kind the location is still -1, so the setter ignores the matrix.
FlatProgram& FlatProgram::setTextureMatrix(const glm::mat3& matrix)
{
    setUniform(_textureMatrixUniform, matrix);
    return *this;
}

FlatProgram& FlatProgram::bindTexture(Texture2D& texture)
{
    if (_kind == Kind::Textured)
        texture.bind(0);
    return *this;
}

}  // namespace zav::Gfx
