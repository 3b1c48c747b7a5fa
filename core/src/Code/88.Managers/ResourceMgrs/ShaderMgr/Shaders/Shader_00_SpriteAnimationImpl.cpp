#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Mask.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

constexpr const char* spriteVertexSource = R"(//#version 100
layout(location = POSITION_ATTRIBUTE_LOCATION) in highp vec3 position;
layout(location = TEXTURECOORDINATES_ATTRIBUTE_LOCATION) in highp vec2 textureCoordinates;
uniform highp mat4 transformationProjectionMatrix;
uniform mediump vec4 colour;
uniform highp mat3 textureMatrix_texture_first;
uniform highp mat3 textureMatrix_texture_next;
out highp vec2 v_texCoords_texture_first;
out highp vec2 v_texCoords_texture_next;
out highp vec2 v_texCoords;
out mediump vec4 v_colour;

void main()
{
    gl_Position = transformationProjectionMatrix * vec4(position, 1.0);
    v_texCoords_texture_first = (textureMatrix_texture_first * vec3(textureCoordinates, 1.0)).xy;
    v_texCoords_texture_next = (textureMatrix_texture_next * vec3(textureCoordinates, 1.0)).xy;
    v_texCoords = textureCoordinates;
    v_colour = colour;
}
)";

constexpr const char* spriteFragmentHead = R"(//#version 100
precision mediump float;
uniform sampler2D texture_first;
uniform sampler2D texture_next;
uniform bool texture_use_alpha_transition;
uniform sampler2D texture_alpha_transition;
uniform float time_passed_fraction;
in highp vec2 v_texCoords_texture_first;
in highp vec2 v_texCoords_texture_next;
in highp vec2 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
)";

constexpr const char* spriteFragmentMain = R"(
void main()
{
    vec4 first = texture(texture_first, v_texCoords_texture_first);
    vec4 next = texture(texture_next, v_texCoords_texture_next);
    float rule = texture(texture_alpha_transition, v_texCoords).r;
    float t = time_passed_fraction;
    vec4 colour;
    if (texture_use_alpha_transition) {
        colour = v_colour * (rule <= t ? next : first);
    } else {
        // next composited over first, each weighted by its share of the fade
        float s_a = next.a * t;
        float d_a = first.a * (1.0 - t);
        float out_a = s_a + d_a * (1.0 - s_a);
        if (out_a <= 0.01)
            discard;
        vec3 out_rgb = (next.rgb * s_a + first.rgb * d_a * (1.0 - s_a)) / out_a;
        colour = vec4(out_rgb, out_a);
        // two equally transparent frames must not dip in the middle of the fade
        if (abs(first.a - next.a) < 0.05)
            colour.a = next.a;
        colour *= v_colour;
    }
    FragColor = apply_alpha_mask(colour, v_texCoords);
}
)";

}  // namespace

NShader_SpriteAnimationImpl::NShader_SpriteAnimationImpl() : NShader_SpriteImpl(L"NShader_SpriteAnimationImpl")
{
    _vertex_source = spriteVertexSource;
    _fragment_source = std::string(spriteFragmentHead) + ShaderMaskUniforms::Glsl(ShaderMaskUniforms::Variant::Sprite) +
                       spriteFragmentMain;
    Build(_vertex_source, _fragment_source, __FILE__, __LINE__);

    _useAlphaTransition = uniformLocation("texture_use_alpha_transition");
    _timePassedFraction = uniformLocation("time_passed_fraction");
    _textureMatrixFirst = uniformLocation("textureMatrix_texture_first");
    _textureMatrixNext = uniformLocation("textureMatrix_texture_next");
    setUniform(uniformLocation("texture_first"), 0);
    setUniform(uniformLocation("texture_next"), 1);
    setUniform(uniformLocation("texture_alpha_transition"), 2);
    _mask.LookUp(*this, 3);
    setUseAlphaTransition(false);
    setTextureMatrixFirst(glm::mat3(1.0f));
    setTextureMatrixNext(glm::mat3(1.0f));
}

NShader_SpriteAnimationImpl& NShader_SpriteAnimationImpl::bindTextureFirst(Gfx::Texture2D& texture)
{
    texture.bind(0);
    return *this;
}

NShader_SpriteAnimationImpl& NShader_SpriteAnimationImpl::bindTextureNext(Gfx::Texture2D& texture)
{
    texture.bind(1);
    return *this;
}

NShader_SpriteAnimationImpl& NShader_SpriteAnimationImpl::bindAlphaTransition(Gfx::Texture2D& texture)
{
    texture.bind(2);
    return *this;
}

NShader_SpriteAnimationImpl& NShader_SpriteAnimationImpl::setUseAlphaTransition(bool use)
{
    setUniform(_useAlphaTransition, use);
    return *this;
}

NShader_SpriteAnimationImpl& NShader_SpriteAnimationImpl::setTimePassedFraction(float fraction)
{
    setUniform(_timePassedFraction, fraction);
    return *this;
}

NShader_SpriteAnimationImpl& NShader_SpriteAnimationImpl::setTextureMatrixFirst(const glm::mat3& matrix)
{
    setUniform(_textureMatrixFirst, matrix);
    return *this;
}

NShader_SpriteAnimationImpl& NShader_SpriteAnimationImpl::setTextureMatrixNext(const glm::mat3& matrix)
{
    setUniform(_textureMatrixNext, matrix);
    return *this;
}

NShader_SpriteAnimationImpl::MaskUse NShader_SpriteAnimationImpl::MaskUseOf(int frame_width, int frame_height,
                                                                          CMask& mask)
{
    switch (ShaderMaskUniforms::FindMaskObj(mask)) {
    case ShaderMaskUniforms::MaskObjSearch::no_mask:
        return MaskUse::none;
    case ShaderMaskUniforms::MaskObjSearch::missing:
        return MaskUse::missing;
    case ShaderMaskUniforms::MaskObjSearch::found:
        break;
    }
    if ((frame_width == 0 && frame_height == 0) || ShaderMaskUniforms::DropStoppedMaskObj(mask))
        return MaskUse::none;
    return MaskUse::applies;
}

bool NShader_SpriteAnimationImpl::set_mask_variables(NObj& target, int frame_width, int frame_height, CMask& mask)
{
    return _mask.SetForTarget(*this, target, frame_width, frame_height, mask);
}

}  // namespace zav
