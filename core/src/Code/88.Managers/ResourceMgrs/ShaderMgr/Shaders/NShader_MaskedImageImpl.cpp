#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_MaskedImageImpl.h"

#include "Platform/Gfx/Texture2D.h"

namespace zav {

NShader_MaskedImageImpl::NShader_MaskedImageImpl(std::wstring name, const char* fragment_head,
                                                 const char* fragment_main, const char* file, int line)
    : NShader_SpriteImpl(std::move(name))
{
    const std::string fragment =
        std::string(fragment_head) + ShaderMaskUniforms::Glsl(ShaderMaskUniforms::Variant::Sprite) + fragment_main;
    Build(FlatVertexSource(), fragment, file, line);
    setUniform(uniformLocation("target_tex"), 0);
    _mask.LookUp(*this, 1);
}

void NShader_MaskedImageImpl::bindTexture(Gfx::Texture2D& texture) { texture.bind(0); }

void NShader_MaskedImageImpl::bindMaskTexture(Gfx::Texture2D& mask) { _mask.BindMask(mask); }

bool NShader_MaskedImageImpl::set_mask_variables(NObj& target, int frame_width, int frame_height, CMask& mask)
{
    return _mask.SetForTarget(*this, target, frame_width, frame_height, mask);
}

}  // namespace zav
