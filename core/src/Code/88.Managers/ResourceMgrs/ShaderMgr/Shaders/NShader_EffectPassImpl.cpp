#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_EffectPassImpl.h"

#include <cstdlib>

#include "Platform/Gfx/Texture2D.h"

namespace zav {

NShader_EffectPassImpl::NShader_EffectPassImpl(std::wstring name, const std::string& fragment,
                                               std::initializer_list<const char*> samplers, const char* file,
                                               int line)
    : NShader_SpriteImpl(std::move(name))
{
    if (!Build(FlatVertexSource(), fragment, file, line))
        std::abort();
    int unit = 0;
    for (const char* sampler : samplers)
        setUniform(uniformLocation(sampler), unit++);
}

void NShader_EffectPassImpl::bindTexture(Gfx::Texture2D& texture) { texture.bind(0); }

}  // namespace zav
