#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FlowCG/Shader_FlowCGImpl.h"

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

NShader_FlowCGImpl::NShader_FlowCGImpl()
    : NShader_MaskedImageImpl(L"NShader_FlowCGImpl", flowFragmentHead, flowFragmentMain, __FILE__, __LINE__)
{
    _uvOffset = uniformLocation("uv_offset");
    setUvOffset({0.0f, 0.0f});
}

NShader_FlowCGImpl& NShader_FlowCGImpl::setUvOffset(const glm::vec2& offset)
{
    setUniform(_uvOffset, offset);
    return *this;
}

}  // namespace zav
