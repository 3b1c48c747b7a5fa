#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/AlphaMask/NShader_AlphaMaskImpl.h"

namespace zav {

NShader_AlphaMaskImpl::NShader_AlphaMaskImpl(std::wstring name, const std::string& fragment)
    : NShader_EffectPassImpl(std::move(name), fragment, {"texture_original"}, __FILE__, __LINE__)
{
    _sourceRegion = uniformLocation("source_region");
    setSourceRegion({0.0f, 0.0f, 1.0f, 1.0f});
    _mask.LookUp(*this, 1);
}

bool NShader_AlphaMaskImpl::setSourceRegion(const glm::vec4& region)
{
    setUniform(_sourceRegion, region);
    return true;
}

void NShader_AlphaMaskImpl::setMask(const ShaderMaskUniforms::Values& values, Gfx::Texture2D& mask)
{
    _mask.Set(*this, values, mask);
}

}  // namespace zav
