#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ShaderMaskUniforms.h"

#include <cmath>

#include <glm/matrix.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"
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

bool IsFinite(const glm::mat4& matrix)
{
    for (int column = 0; column != 4; ++column)
        for (int row = 0; row != 4; ++row)
            if (!std::isfinite(matrix[column][row]))
                return false;
    return true;
}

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

ShaderMaskUniforms::MaskObjSearch ShaderMaskUniforms::FindMaskObj(CMask& mask)
{
    if (mask._mask_obj)
        return MaskObjSearch::found;
    if (mask.mask_name.empty())
        return MaskObjSearch::no_mask;
    const CObjHelper::ObjSearchResult result =
        CObjHelper::getObjWithName_andOfType(mask.mask_name, {NType::mask}, true);
    CHECK(result.is_valid_search && result.foundEntity);
    if (!(result.is_valid_search && result.foundEntity))
        return MaskObjSearch::missing;
    mask._mask_obj = result.foundEntity;
    return MaskObjSearch::found;
}

bool ShaderMaskUniforms::DropStoppedMaskObj(CMask& mask)
{
    if (!mask._mask_obj || mask._mask_obj->GetRunState() == NRunState::running)
        return false;
    mask._mask_obj.reset();
    mask.mask_name.clear();
    return true;
}

glm::mat4 ShaderMaskUniforms::TransformationProjectionOf(NObj& obj)
{
    if (!CCameraMgr::Exists()) {
        CHECK(CCameraMgr::Exists());
        return glm::mat4(1.0f);
    }
    NState_Abstract& record = obj.GetAbstractState(NStateGetMethod::GET);
    const CRenderable* renderable = record.TryGetComponent<CRenderable>();
    const CameraRelationship relationship =
        renderable ? renderable->_camera_relationship : CameraRelationship::camera_default;
    return CCameraMgr::GetInstance().GetTransformationProjectionMatrix(record.GetComponent<CTransform>(),
                                                                       relationship);
}

bool ShaderMaskUniforms::SetFromMaskObj(Gfx::AbstractShaderProgram& program, const CMask& mask,
                                        const glm::mat4& target_wvp, const glm::vec2& target_size) const
{
    NObj& mask_obj = *mask._mask_obj;
    const bool multiply = mask.apply_type == 0;
    Values values;
    values.mode = mask.apply_type + 1;
    SetMode(program, values.mode);

    NState_Abstract& record = mask_obj.GetAbstractState(NStateGetMethod::GET);
    const TextureInfo picture = record.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo();
    Gfx::Texture2D* gl_picture = picture.texture ? picture.texture->getGLTexture() : nullptr;
    // No picture is a mask of no area: a multiply mask shows nothing, an inverse one cuts nothing.
    if (!gl_picture) {
        if (multiply)
            return false;
        Disable(program);
        return true;
    }
    BindMask(*gl_picture);

    const glm::mat4 mask_wvp = TransformationProjectionOf(mask_obj);
    const CoreMath::Vector2i size = picture.texture->getSize();
    values.mask_size = {static_cast<float>(size.x()), static_cast<float>(size.y())};
    values.mask_alpha = record.GetComponent<CColour>().GetVal().a / CoreMath::Colour::ValOne;

    const CoreMath::Vector3f scale = record.GetComponent<CTransform>().GetScale();
    const glm::vec2 drawn_size = values.mask_size * glm::vec2(scale.x(), scale.y()) / 100.0f;
    if (multiply && (drawn_size.x <= 0.0f || drawn_size.y <= 0.0f))
        return false;

    values.inverse_mask_wvp_matrix = glm::inverse(mask_wvp);
    // A flat mask matrix has no inverse; its NaNs would reach the colours.
    if (!IsFinite(values.inverse_mask_wvp_matrix)) {
        if (multiply)
            return false;
        Disable(program);
        return true;
    }
    values.target_size = target_size;
    values.target_wvp_matrix = target_wvp;
    SetPlacement(program, values);
    return true;
}

bool ShaderMaskUniforms::SetForTarget(Gfx::AbstractShaderProgram& program, NObj& target, int frame_width,
                                      int frame_height, CMask& mask) const
{
    switch (NShader_SpriteAnimationImpl::MaskUseOf(frame_width, frame_height, mask)) {
    case NShader_SpriteAnimationImpl::MaskUse::none:
        Disable(program);
        return true;
    case NShader_SpriteAnimationImpl::MaskUse::missing:
        return false;
    case NShader_SpriteAnimationImpl::MaskUse::applies:
        break;
    }
    return SetFromMaskObj(program, mask, TransformationProjectionOf(target),
                          {static_cast<float>(frame_width), static_cast<float>(frame_height)});
}

}  // namespace zav
