#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ImageTransition/NShader_ImageTransitionImpl.h"

#include "Platform/Gfx/Texture2D.h"

namespace zav {

NShader_ImageTransitionImpl::NShader_ImageTransitionImpl(std::wstring name, const std::string& fragment)
    : NShader_EffectPassImpl(std::move(name), fragment, {"texture_original", "var0", "var1"}, __FILE__, __LINE__)
{
    _timePassedFraction = uniformLocation("time_passed_fraction");
}

void NShader_ImageTransitionImpl::bindDestination(Gfx::Texture2D& texture) { texture.bind(1); }

void NShader_ImageTransitionImpl::bindRule(Gfx::Texture2D& texture) { texture.bind(2); }

void NShader_ImageTransitionImpl::setTimePassedFraction(float t) { setUniform(_timePassedFraction, t); }

}  // namespace zav
