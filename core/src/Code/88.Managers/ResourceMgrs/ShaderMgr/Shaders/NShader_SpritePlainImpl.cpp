#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpritePlainImpl.h"

#include <string>

#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

constexpr const char* plainVertexSource = R"(//#version 100
layout(location = POSITION_ATTRIBUTE_LOCATION) in highp vec3 position;
layout(location = TEXTURECOORDINATES_ATTRIBUTE_LOCATION) in highp vec2 textureCoordinates;
uniform highp mat4 transformationProjectionMatrix;
uniform mediump vec4 colour;
uniform highp mat3 textureMatrix_texture_first;
out highp vec2 v_texCoords_texture_first;
out mediump vec4 v_colour;

void main()
{
    gl_Position = transformationProjectionMatrix * vec4(position, 1.0);
    v_texCoords_texture_first = (textureMatrix_texture_first * vec3(textureCoordinates, 1.0)).xy;
    v_colour = colour;
}
)";

// The sprite program's fade of a frame into itself keeps its colour and alpha; only its test for
// a nearly transparent result is left, written the same way so that it drops the same pixels.
constexpr const char* plainFragmentSource = R"(//#version 100
precision mediump float;
uniform sampler2D texture_first;
uniform float time_passed_fraction;
in highp vec2 v_texCoords_texture_first;
in mediump vec4 v_colour;
out vec4 FragColor;

void main()
{
    vec4 first = texture(texture_first, v_texCoords_texture_first);
    float t = time_passed_fraction;
    float s_a = first.a * t;
    float d_a = first.a * (1.0 - t);
    if (s_a + d_a * (1.0 - s_a) <= 0.01)
        discard;
    FragColor = first * v_colour;
}
)";

// At progress 0 the fade's alpha is 0 + a * 1 * (1 - 0), at 1 it is a + 0 * (1 - a): exactly the
// frame's alpha in floating point, so the same pixels are dropped. A colour of 1.0 in every
// channel multiplies nothing away either.
std::string SettledFragmentSource(bool white)
{
    std::string source = R"(//#version 100
precision mediump float;
uniform sampler2D texture_first;
in highp vec2 v_texCoords_texture_first;
in mediump vec4 v_colour;
out vec4 FragColor;

void main()
{
    vec4 first = texture(texture_first, v_texCoords_texture_first);
    if (first.a <= 0.01)
        discard;
)";
    source += white ? "    FragColor = first;\n}\n" : "    FragColor = first * v_colour;\n}\n";
    return source;
}

}  // namespace

// Every form answers to the one name: they are the same program to everything outside.
NShader_SpritePlainImpl::NShader_SpritePlainImpl(Form form) : NShader_SpriteImpl(L"NShader_SpritePlainImpl")
{
    Build(plainVertexSource,
          form == Form::anyProgress ? std::string(plainFragmentSource) : SettledFragmentSource(form == Form::settledWhite),
          __FILE__, __LINE__);
    _textureMatrixFirst = uniformLocation("textureMatrix_texture_first");
    _timePassedFraction = uniformLocation("time_passed_fraction");
    setUniform(uniformLocation("texture_first"), 0);
    setTextureMatrixFirst(glm::mat3(1.0f));
    setTimePassedFraction(0.0f);
}

NShader_SpritePlainImpl::Form NShader_SpritePlainImpl::FormFor(float progress, const glm::vec4& colour)
{
    if (progress != 0.0f && progress != 1.0f)
        return Form::anyProgress;
    return colour == glm::vec4(1.0f) ? Form::settledWhite : Form::settled;
}

NShader_SpritePlainImpl& NShader_SpritePlainImpl::bindTextureFirst(Gfx::Texture2D& texture)
{
    texture.bind(0);
    return *this;
}

NShader_SpritePlainImpl& NShader_SpritePlainImpl::setTextureMatrixFirst(const glm::mat3& matrix)
{
    setUniform(_textureMatrixFirst, matrix);
    return *this;
}

NShader_SpritePlainImpl& NShader_SpritePlainImpl::setTimePassedFraction(float fraction)
{
    setUniform(_timePassedFraction, fraction);
    return *this;
}

}  // namespace zav
