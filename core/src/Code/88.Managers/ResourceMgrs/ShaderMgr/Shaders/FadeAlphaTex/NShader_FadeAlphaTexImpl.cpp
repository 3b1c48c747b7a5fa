#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FadeAlphaTex/NShader_FadeAlphaTexImpl.h"

#include "Platform/Gfx/Texture2D.h"

namespace zav {

NShader_FadeAlphaTexImpl::NShader_FadeAlphaTexImpl(std::wstring name, const std::string& fragment)
    : NShader_EffectPassImpl(std::move(name), fragment, {"texture_original", "var0"}, __FILE__, __LINE__)
{
    _gMin = uniformLocation("g_min");
    _gMax = uniformLocation("g_max");
}

void NShader_FadeAlphaTexImpl::bindRule(Gfx::Texture2D& texture) { texture.bind(1); }

void NShader_FadeAlphaTexImpl::setEdges(float g_min, float g_max)
{
    setUniform(_gMin, g_min);
    setUniform(_gMax, g_max);
}

}  // namespace zav
