// The program of the alpha-mask effect: the picture on unit 0 shown only inside a mask object's
// picture (multiply) or with the mask's shape cut out (inverse); the mask picture on unit 1.
#pragma once

#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_EffectPassImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ShaderMaskUniforms.h"

namespace zav {

class NShader_AlphaMaskImpl : public NShader_EffectPassImpl {
public:
    // Aborts when the engine's own source does not build.
    NShader_AlphaMaskImpl(std::wstring name, const std::string& fragment);

    bool setSourceRegion(const glm::vec4& region) override;
    // mode 1 multiply, 2 inverse.
    void setMask(const ShaderMaskUniforms::Values& values, Gfx::Texture2D& mask);

private:
    ShaderMaskUniforms _mask;
    GLint _sourceRegion = -1;
};

}  // namespace zav
