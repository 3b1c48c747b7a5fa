#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FlowCG/Shader_FlowCGImpl.h"

#include <string>

#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

constexpr const char* flowFragmentHead = R"(//#version 100
precision mediump float;
uniform sampler2D target_tex;
uniform highp vec2 uv_offset;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
)";

// The mask is placed by the unshifted coordinates: it stays where it is while the picture flows.
constexpr const char* flowFragmentMain = R"(
void main()
{
    highp vec2 uv = fract(v_texCoords.xy + uv_offset);
    vec4 colour = v_colour * texture(target_tex, uv);
    FragColor = apply_alpha_mask(colour, v_texCoords.xy);
}
)";

}  // namespace

NShader_FlowCGImpl::NShader_FlowCGImpl() : NShader_SpriteImpl(L"NShader_FlowCGImpl")
{
    const std::string fragment = std::string(flowFragmentHead) +
                                 ShaderMaskUniforms::Glsl(ShaderMaskUniforms::Variant::Sprite) + flowFragmentMain;
    Build(FlatVertexSource(), fragment, __FILE__, __LINE__);
    _uvOffset = uniformLocation("uv_offset");
    setUniform(uniformLocation("target_tex"), 0);
    _mask.LookUp(*this, 1);
    setUvOffset({0.0f, 0.0f});
}

void NShader_FlowCGImpl::bindTexture(Gfx::Texture2D& texture) { texture.bind(0); }

void NShader_FlowCGImpl::bindMaskTexture(Gfx::Texture2D& mask) { _mask.BindMask(mask); }

NShader_FlowCGImpl& NShader_FlowCGImpl::setUvOffset(const glm::vec2& offset)
{
    setUniform(_uvOffset, offset);
    return *this;
}

bool NShader_FlowCGImpl::set_mask_variables(NObj& target, int frame_width, int frame_height, CMask& mask)
{
    return _mask.SetForTarget(*this, target, frame_width, frame_height, mask);
}

}  // namespace zav
