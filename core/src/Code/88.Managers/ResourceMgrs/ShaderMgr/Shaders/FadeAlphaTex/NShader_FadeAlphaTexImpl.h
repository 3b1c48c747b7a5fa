// The program of the rule-image fades: the picture on unit 0, the rule image's red channel on
// unit 1, shown or hidden where the rule value lies below the moving edge [g_min, g_max].
#pragma once

#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_EffectPassImpl.h"

namespace zav {

class NShader_FadeAlphaTexImpl : public NShader_EffectPassImpl {
public:
    // Aborts when the engine's own source does not build.
    NShader_FadeAlphaTexImpl(std::wstring name, const std::string& fragment);

    void bindRule(Gfx::Texture2D& texture);
    void setEdges(float g_min, float g_max);

private:
    GLint _gMin = -1;
    GLint _gMax = -1;
};

}  // namespace zav
