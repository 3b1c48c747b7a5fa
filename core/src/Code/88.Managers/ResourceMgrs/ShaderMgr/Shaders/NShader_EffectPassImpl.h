// Base of the engine's built-in effect programs (fades, image transitions, alpha masks): the flat
// vertex stage with the effect's fragment source, the input picture on unit 0.
#pragma once

#include <initializer_list>
#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"

namespace zav {

class NShader_EffectPassImpl : public NShader_SpriteImpl {
public:
    void bindTexture(Gfx::Texture2D& texture) override;

protected:
    // Builds the program and points the samplers at units 0, 1, … in order, the input picture's
    // first; aborts when the engine's own source does not build (file and line name the caller).
    NShader_EffectPassImpl(std::wstring name, const std::string& fragment, std::initializer_list<const char*> samplers,
                           const char* file, int line);
};

}  // namespace zav
