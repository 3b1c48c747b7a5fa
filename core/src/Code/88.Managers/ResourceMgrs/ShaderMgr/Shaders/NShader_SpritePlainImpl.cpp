#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpritePlainImpl.h"

#include <cmath>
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
std::string SettledFragmentSource(bool white, bool drops)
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
)";
    if (drops)
        source += "    if (first.a <= 0.01)\n        discard;\n";
    source += white ? "    FragColor = first;\n}\n" : "    FragColor = first * v_colour;\n}\n";
    return source;
}

// Whole within a margin that keeps a sample's neighbours under 1e-4 of its weight.
bool Whole(float value)
{
    return std::abs(value - std::round(value)) <= 1e-4f;
}

}  // namespace

// Every form answers to the one name: they are the same program to everything outside.
NShader_SpritePlainImpl::NShader_SpritePlainImpl(Form form) : NShader_SpriteImpl(L"NShader_SpritePlainImpl")
{
    const bool white = form == Form::settledWhite || form == Form::settledWhiteEveryPixel;
    const bool drops = form == Form::settled || form == Form::settledWhite;
    Build(plainVertexSource,
          form == Form::anyProgress ? std::string(plainFragmentSource) : SettledFragmentSource(white, drops), __FILE__,
          __LINE__);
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

NShader_SpritePlainImpl::Form NShader_SpritePlainImpl::EveryPixelForm(Form form)
{
    if (form == Form::settled)
        return Form::settledEveryPixel;
    if (form == Form::settledWhite)
        return Form::settledWhiteEveryPixel;
    return form;
}

const std::wstring& NShader_SpritePlainImpl::ProgramName(Form form)
{
    static const std::wstring names[] = {
        L"vn_NShader_SpritePlainImpl", L"vn_NShader_SpritePlainImpl_settled", L"vn_NShader_SpritePlainImpl_settledWhite",
        L"vn_NShader_SpritePlainImpl_settledEveryPixel", L"vn_NShader_SpritePlainImpl_settledWhiteEveryPixel"};
    return names[static_cast<int>(form)];
}

bool NShader_SpritePlainImpl::DropChangesNothing(bool no_faint_texel, bool no_clear_texel, const glm::mat4& matrix,
                                                 const glm::vec2& texels, const glm::vec2& frame_origin_texels,
                                                 const CoreMath::Range2Di& viewport, bool transparent_keeps_beneath)
{
    if (no_clear_texel)
        return true;
    // A sample between a clear texel and an opaque one gets an alpha the drop may take.
    if (!no_faint_texel || !transparent_keeps_beneath)
        return false;
    // Flat, unturned, no perspective.
    if (matrix[0][1] != 0.0f || matrix[1][0] != 0.0f || matrix[0][3] != 0.0f || matrix[1][3] != 0.0f ||
        matrix[3][3] != 1.0f || matrix[2][3] != 0.0f)
        return false;
    const glm::vec2 half(0.5f * static_cast<float>(viewport.sizeX()), 0.5f * static_cast<float>(viewport.sizeY()));
    const glm::vec2 pixels(std::abs(matrix[0][0]) * half.x, std::abs(matrix[1][1]) * half.y);
    const glm::vec2 corner((matrix[3][0] + 1.0f) * half.x + static_cast<float>(viewport.min.x),
                           (matrix[3][1] + 1.0f) * half.y + static_cast<float>(viewport.min.y));
    return std::abs(pixels.x - texels.x) <= 1e-4f && std::abs(pixels.y - texels.y) <= 1e-4f && Whole(texels.x) &&
           Whole(texels.y) && Whole(corner.x) && Whole(corner.y) && Whole(frame_origin_texels.x) &&
           Whole(frame_origin_texels.y);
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
