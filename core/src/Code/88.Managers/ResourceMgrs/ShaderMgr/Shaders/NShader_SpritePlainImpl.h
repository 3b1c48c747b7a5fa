// The program of a sprite with no transition running and no mask: one texture sampled at the
// frame's rectangle, times the colour. It draws what the sprite program draws for such a sprite,
// at the cost of one texture read per pixel. Unit 0: the frame.
#pragma once

#include <glm/mat3x3.hpp>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"

namespace zav {

class NShader_SpritePlainImpl : public NShader_SpriteImpl {
public:
    // Compiles and links; after a failure, reported on the error channel, it draws nothing.
    NShader_SpritePlainImpl();

    NShader_SpritePlainImpl& bindTextureFirst(Gfx::Texture2D& texture);
    // Where the frame lies inside its texture.
    NShader_SpritePlainImpl& setTextureMatrixFirst(const glm::mat3& matrix);
    // The frame's progress, 0 to 1: the sprite program cross-fades a frame into itself by it, which
    // leaves the picture as it is but decides which nearly transparent pixels are dropped.
    NShader_SpritePlainImpl& setTimePassedFraction(float fraction);

private:
    GLint _textureMatrixFirst = -1;
    GLint _timePassedFraction = -1;
};

}  // namespace zav
