#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ImageTransition/NShader_ImageTransitionImpl.h"

#include <cstdlib>

#include "Platform/Gfx/Texture2D.h"

namespace zav {

NShader_ImageTransitionImpl::NShader_ImageTransitionImpl(std::wstring name, const std::string& fragment)
    : NShader_SpriteImpl(std::move(name))
{
    if (!Build(FlatVertexSource(), fragment, __FILE__, __LINE__))
        std::abort();
    setUniform(uniformLocation("texture_original"), 0);
    setUniform(uniformLocation("var0"), 1);
    setUniform(uniformLocation("var1"), 2);
    _timePassedFraction = uniformLocation("time_passed_fraction");
}

void NShader_ImageTransitionImpl::bindTexture(Gfx::Texture2D& texture) { texture.bind(0); }

void NShader_ImageTransitionImpl::bindDestination(Gfx::Texture2D& texture) { texture.bind(1); }

void NShader_ImageTransitionImpl::bindRule(Gfx::Texture2D& texture) { texture.bind(2); }

void NShader_ImageTransitionImpl::setTimePassedFraction(float t) { setUniform(_timePassedFraction, t); }

}  // namespace zav
