// The program of the shader-side image transitions: the current picture on unit 0, the destination
// on unit 1 and, for the rule wipe, the rule image on unit 2, mixed by the progress t.
#pragma once

#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_EffectPassImpl.h"

namespace zav {

class NShader_ImageTransitionImpl : public NShader_EffectPassImpl {
public:
    // Aborts when the engine's own source does not build.
    NShader_ImageTransitionImpl(std::wstring name, const std::string& fragment);

    void bindDestination(Gfx::Texture2D& texture);
    void bindRule(Gfx::Texture2D& texture);
    void setTimePassedFraction(float t);

private:
    GLint _timePassedFraction = -1;
};

}  // namespace zav
