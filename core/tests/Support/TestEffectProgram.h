// A sprite program for test effects: draws its input picture (unit 0) times the colour, with red
// and blue swapped when asked, so what went through the effect shows in the pixels.
#pragma once

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"

namespace zav::Testing {

class TestEffectProgram : public NShader_SpriteImpl {
public:
    explicit TestEffectProgram(bool swap_red_blue = false);

    void bindTexture(Gfx::Texture2D& texture) override;
};

}  // namespace zav::Testing
