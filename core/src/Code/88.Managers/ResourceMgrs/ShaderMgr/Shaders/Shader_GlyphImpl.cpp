#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_GlyphImpl.h"

#include "Code/81.Components/Mask.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

constexpr const char* fragmentHead = R"(//#version 100
precision mediump float;
uniform sampler2D font_tex;
uniform float colour0_stop;
uniform vec4 colour1;
uniform int use_texture_inner;
uniform sampler2D texture_inner;
uniform highp vec2 texture_inner_u_range;
uniform highp vec2 texture_inner_v_range;
uniform vec4 texture_inner_colour0;
uniform float texture_inner_colour0_stop;
uniform vec4 texture_inner_colour1;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
)";

constexpr const char* fragmentMain = R"(
// A zero divisor gives 0, so no NaN reaches a colour.
highp float safe_ratio(highp float a, highp float b)
{
    return b == 0.0 ? 0.0 : a / b;
}

vec4 glyph_colour(float coverage, highp float v, vec4 c0, float stop, vec4 c1)
{
    vec4 base = v <= stop ? c0 : mix(c0, c1, safe_ratio(v - stop, 1.0 - stop));
    base.a *= coverage;
    return base;
}

void main()
{
    highp vec2 uv = v_texCoords.xy;
    vec4 colour = glyph_colour(texture(font_tex, uv).r, uv.y, v_colour, colour0_stop, colour1);

    highp vec2 inner_uv = vec2(safe_ratio(uv.x - texture_inner_u_range.x, texture_inner_u_range.y - texture_inner_u_range.x),
                               safe_ratio(uv.y - texture_inner_v_range.x, texture_inner_v_range.y - texture_inner_v_range.x));
    float inner_coverage = texture(texture_inner, inner_uv).r;
    bool in_range = uv.x >= texture_inner_u_range.x && uv.x <= texture_inner_u_range.y &&
                    uv.y >= texture_inner_v_range.x && uv.y <= texture_inner_v_range.y;
    if (use_texture_inner != 0 && in_range) {
        vec4 inner = glyph_colour(inner_coverage, inner_uv.y, texture_inner_colour0, texture_inner_colour0_stop,
                                  texture_inner_colour1);
        if (inner.a > 0.0)
            colour = vec4(inner.rgb * inner.a + colour.rgb * (1.0 - inner.a), inner.a + colour.a * (1.0 - inner.a));
    }
    if (colour.a <= 0.0)
        discard;
    FragColor = apply_alpha_mask(colour, uv);
}
)";

}  // namespace

NShader_GlyphImpl::NShader_GlyphImpl() : NShader_SpriteImpl(L"NShader_GlyphImpl")
{
    _fragment_source = std::string(fragmentHead) + ShaderMaskUniforms::Glsl(ShaderMaskUniforms::Variant::Glyph) +
                       fragmentMain;
    Build(FlatVertexSource(), _fragment_source, __FILE__, __LINE__);

    _colour0Stop = uniformLocation("colour0_stop");
    _colour1 = uniformLocation("colour1");
    _useTextureInner = uniformLocation("use_texture_inner");
    _innerURange = uniformLocation("texture_inner_u_range");
    _innerVRange = uniformLocation("texture_inner_v_range");
    _innerColour0 = uniformLocation("texture_inner_colour0");
    _innerColour0Stop = uniformLocation("texture_inner_colour0_stop");
    _innerColour1 = uniformLocation("texture_inner_colour1");
    setUniform(uniformLocation("font_tex"), 0);
    setUniform(uniformLocation("texture_inner"), 2);
    _mask.LookUp(*this, 1);
    setColour0Stop(1.0f);
    setColour1(glm::vec4(1.0f));
    setUseTextureInner(false);
}

NShader_GlyphImpl& NShader_GlyphImpl::bindFontTexture(Gfx::Texture2D& texture)
{
    texture.bind(0);
    return *this;
}

NShader_GlyphImpl& NShader_GlyphImpl::setColour0Stop(float stop)
{
    setUniform(_colour0Stop, stop);
    return *this;
}

NShader_GlyphImpl& NShader_GlyphImpl::setColour1(const glm::vec4& colour)
{
    setUniform(_colour1, colour);
    return *this;
}

NShader_GlyphImpl& NShader_GlyphImpl::setUseTextureInner(bool use)
{
    setUniform(_useTextureInner, use ? 1 : 0);
    return *this;
}

NShader_GlyphImpl& NShader_GlyphImpl::bindTextureInner(Gfx::Texture2D& texture)
{
    texture.bind(2);
    return *this;
}

NShader_GlyphImpl& NShader_GlyphImpl::setTextureInnerRange(const glm::vec2& u_range, const glm::vec2& v_range)
{
    setUniform(_innerURange, u_range);
    setUniform(_innerVRange, v_range);
    return *this;
}

NShader_GlyphImpl& NShader_GlyphImpl::setTextureInnerGradient(const glm::vec4& colour0, float colour0_stop,
                                                              const glm::vec4& colour1)
{
    setUniform(_innerColour0, colour0);
    setUniform(_innerColour0Stop, colour0_stop);
    setUniform(_innerColour1, colour1);
    return *this;
}

bool NShader_GlyphImpl::set_mask_variables(const Glyph& glyph, const glm::mat4& matrix, CMask& mask)
{
    switch (ShaderMaskUniforms::FindMaskObj(mask)) {
    case ShaderMaskUniforms::MaskObjSearch::no_mask:
        _mask.Disable(*this);
        return true;
    case ShaderMaskUniforms::MaskObjSearch::missing:
        return false;
    case ShaderMaskUniforms::MaskObjSearch::found:
        break;
    }
    if (ShaderMaskUniforms::DropStoppedMaskObj(mask)) {
        _mask.Disable(*this);
        return true;
    }
    glm::vec2 size(0.0f);
    if (glyph.texture) {
        const CoreMath::Vector2i pixels = glyph.texture->getSize();
        size = {pixels.x() * glyph.textureCoords.w, pixels.y() * glyph.textureCoords.h};
    }
    if (!_mask.SetFromMaskObj(*this, mask, matrix, size))
        return false;
    CheckRendererStatus(__FILE__, __LINE__);
    return true;
}

}  // namespace zav
