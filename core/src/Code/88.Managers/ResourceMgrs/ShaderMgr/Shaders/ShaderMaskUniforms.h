// The alpha-mask uniforms that the sprite, glyph and nine-slice programs share: their GLSL, the
// values that place a mask picture over the drawn target, and how those values come from a mask
// component and its mask object.
#pragma once

#include <string>

#include <GLES3/gl3.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace zav::Gfx {
class AbstractShaderProgram;
class Texture2D;
}  // namespace zav::Gfx

namespace zav {

class CMask;
class NObj;

class ShaderMaskUniforms {
public:
    // How a fragment's local pixel position is made from its texture coordinates: (u, 1 - v) for
    // sprites and nine-slice images, (u, v) for glyphs.
    enum class Variant { Sprite, Glyph };

    // Uniform declarations and `vec4 apply_alpha_mask(vec4 colour, highp vec2 uv)`.
    static std::string Glsl(Variant variant);

    struct Values {
        // 1 multiply, 2 inverse (the component's apply type + 1).
        int mode = 1;
        glm::vec2 mask_size{0.0f};
        glm::vec2 target_size{0.0f};
        glm::mat4 target_wvp_matrix{1.0f};
        glm::mat4 inverse_mask_wvp_matrix{1.0f};
        // 0 to 1.
        float mask_alpha = 1.0f;
    };

    // After linking: the locations, the sampler's unit and the mask switched off.
    void LookUp(Gfx::AbstractShaderProgram& program, int unit);
    void Disable(Gfx::AbstractShaderProgram& program) const;
    void SetMode(Gfx::AbstractShaderProgram& program, int mode) const;
    // Binds the mask picture to the mask unit.
    void BindMask(Gfx::Texture2D& mask) const;
    // Every value but the mode.
    void SetPlacement(Gfx::AbstractShaderProgram& program, const Values& values) const;
    // The mode, the picture and the placement.
    void Set(Gfx::AbstractShaderProgram& program, const Values& values, Gfx::Texture2D& mask) const;

    enum class MaskObjSearch { no_mask, found, missing };
    // The component's mask object, looked up by `mask_name` (kind mask) and kept when it holds
    // none. missing, after the failed check, when no mask object has that name.
    static MaskObjSearch FindMaskObj(CMask& mask);
    // Forgets a mask object that no longer runs, and its name; true when it did.
    static bool DropStoppedMaskObj(CMask& mask);
    // The object's transformation-projection matrix for its camera relationship; the identity,
    // after a failed check, without a camera manager.
    static glm::mat4 TransformationProjectionOf(NObj& obj);
    // The mode, the mask object's picture and its placement over a target drawn with target_wvp at
    // target_size pixels. False when nothing is to be drawn: a multiply mask of no area. Updating
    // the picture's GL texture binds it to the active unit first: bind other textures afterwards.
    bool SetFromMaskObj(Gfx::AbstractShaderProgram& program, const CMask& mask, const glm::mat4& target_wvp,
                        const glm::vec2& target_size) const;

    // What the component means for a target drawn at frame size, as the sprite programs take it:
    // no mask switches the mask off (true); a name no mask object has yet gives false (not drawn);
    // otherwise SetFromMaskObj over the target's own transformation-projection.
    bool SetForTarget(Gfx::AbstractShaderProgram& program, NObj& target, int frame_width, int frame_height,
                      CMask& mask) const;

private:
    int _unit = 0;
    GLint _use = -1;
    GLint _maskSize = -1;
    GLint _targetSize = -1;
    GLint _targetWvp = -1;
    GLint _inverseMaskWvp = -1;
    GLint _maskAlpha = -1;
};

}  // namespace zav
