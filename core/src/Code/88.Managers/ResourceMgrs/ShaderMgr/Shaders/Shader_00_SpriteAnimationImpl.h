// The sprite program: the current animation frame, cross-faded or wiped by a rule image into the
// next frame, cut by an optional alpha mask. Units: 0 current frame, 1 next frame, 2 rule image,
// 3 mask.
#pragma once

#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ShaderMaskUniforms.h"

namespace zav {

class NObj;
class CMask;

class NShader_SpriteAnimationImpl : public NShader_SpriteImpl {
public:
    // Compiles and links; after a failure, reported on the error channel, it draws nothing.
    NShader_SpriteAnimationImpl();

    NShader_SpriteAnimationImpl& bindTextureFirst(Gfx::Texture2D& texture);
    NShader_SpriteAnimationImpl& bindTextureNext(Gfx::Texture2D& texture);
    NShader_SpriteAnimationImpl& bindAlphaTransition(Gfx::Texture2D& texture);
    // Wipe by the rule image's red channel instead of cross-fading.
    NShader_SpriteAnimationImpl& setUseAlphaTransition(bool use);
    // Transition progress, 0 to 1.
    NShader_SpriteAnimationImpl& setTimePassedFraction(float fraction);
    // Where each frame lies inside its texture.
    NShader_SpriteAnimationImpl& setTextureMatrixFirst(const glm::mat3& matrix);
    NShader_SpriteAnimationImpl& setTextureMatrixNext(const glm::mat3& matrix);

    // Fills the mask uniforms from the target's mask component; false when the target is not to be
    // drawn now (an unresolved mask name, a multiply mask of no area). The frame is in pixels. Call
    // it before binding the frames: updating the mask picture's GL texture binds it to the active unit.
    bool set_mask_variables(NObj& target, int frame_width, int frame_height, CMask& mask);

    // What the mask component means for a frame of that size now, resolving and forgetting its
    // mask object as set_mask_variables does: no mask, an unresolved name (not drawn), or a mask
    // to apply.
    enum class MaskUse { none, missing, applies };
    static MaskUse MaskUseOf(int frame_width, int frame_height, CMask& mask);

    const ShaderMaskUniforms& GetMaskUniforms() const { return _mask; }
    const std::string& GetVertexSource() const { return _vertex_source; }
    const std::string& GetFragmentSource() const { return _fragment_source; }

private:
    std::string _vertex_source;
    std::string _fragment_source;
    GLint _useAlphaTransition = -1;
    GLint _timePassedFraction = -1;
    GLint _textureMatrixFirst = -1;
    GLint _textureMatrixNext = -1;
    ShaderMaskUniforms _mask;
};

}  // namespace zav
