#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ShaderMaskUniforms.h"

#include "Platform/Gfx/AbstractShaderProgram.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

constexpr const char* declarations = R"(
uniform int texture_use_alpha_mask;
uniform sampler2D texture_alpha_mask;
uniform highp vec2 mask_size;
uniform highp vec2 target_size;
uniform highp mat4 target_wvp_matrix;
uniform highp mat4 inverse_mask_wvp_matrix;
uniform float mask_alpha;
)";

// The mask texel is read before the branches: derivatives are undefined in divergent control flow.
constexpr const char* function = R"(
vec4 apply_alpha_mask(vec4 colour, highp vec2 uv)
{
    if (texture_use_alpha_mask == 0)
        return colour;
    highp vec2 local = LOCAL_POSITION * target_size;
    highp vec4 p = target_wvp_matrix * vec4(local, 0.0, 1.0);
    p.xy /= p.w;
    p.z = 0.0;
    p.w = 1.0;
    highp vec4 m = inverse_mask_wvp_matrix * p;
    highp vec2 mask_uv = m.xy / mask_size;
    mask_uv.y = 1.0 - mask_uv.y;
    float mask_texel_alpha = texture(texture_alpha_mask, mask_uv).a;
    bool outside = mask_uv.x < 0.0 || mask_uv.x > 1.0 || mask_uv.y < 0.0 || mask_uv.y > 1.0;
    if (texture_use_alpha_mask == 1) {
        if (outside)
            return vec4(1.0, 1.0, 1.0, 0.0);
        colour.a *= mask_texel_alpha * mask_alpha;
    } else if (!outside) {
        colour.a *= 1.0 - mask_texel_alpha * mask_alpha;
    }
    return colour;
}
)";

}  // namespace

std::string ShaderMaskUniforms::Glsl(Variant variant)
{
    std::string text = declarations;
    text += variant == Variant::Sprite ? "#define LOCAL_POSITION vec2(uv.x, 1.0 - uv.y)\n"
                                       : "#define LOCAL_POSITION uv\n";
    text += function;
    text += "#undef LOCAL_POSITION\n";
    return text;
}

void ShaderMaskUniforms::LookUp(Gfx::AbstractShaderProgram& program, int unit)
{
    _unit = unit;
    _use = program.uniformLocation("texture_use_alpha_mask");
    _maskSize = program.uniformLocation("mask_size");
    _targetSize = program.uniformLocation("target_size");
    _targetWvp = program.uniformLocation("target_wvp_matrix");
    _inverseMaskWvp = program.uniformLocation("inverse_mask_wvp_matrix");
    _maskAlpha = program.uniformLocation("mask_alpha");
    program.setUniform(program.uniformLocation("texture_alpha_mask"), unit);
    Disable(program);
}

void ShaderMaskUniforms::Disable(Gfx::AbstractShaderProgram& program) const { SetMode(program, 0); }

void ShaderMaskUniforms::SetMode(Gfx::AbstractShaderProgram& program, int mode) const
{
    program.setUniform(_use, mode);
}

void ShaderMaskUniforms::BindMask(Gfx::Texture2D& mask) const { mask.bind(_unit); }

void ShaderMaskUniforms::SetPlacement(Gfx::AbstractShaderProgram& program, const Values& values) const
{
    program.setUniform(_maskSize, values.mask_size)
        .setUniform(_targetSize, values.target_size)
        .setUniform(_targetWvp, values.target_wvp_matrix)
        .setUniform(_inverseMaskWvp, values.inverse_mask_wvp_matrix)
        .setUniform(_maskAlpha, values.mask_alpha);
}

void ShaderMaskUniforms::Set(Gfx::AbstractShaderProgram& program, const Values& values, Gfx::Texture2D& mask) const
{
    SetMode(program, values.mode);
    BindMask(mask);
    SetPlacement(program, values);
}

}  // namespace zav
