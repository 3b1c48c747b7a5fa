// The glyph program: a glyph's one-channel coverage drawn in a two-colour gradient, optionally with
// an inner texture over it and an alpha mask. Units: 0 glyph, 1 mask, 2 inner texture.
#pragma once

#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ShaderMaskUniforms.h"

namespace zav {

class CMask;
struct Glyph;

class NShader_GlyphImpl : public NShader_SpriteImpl {
public:
    // Compiles and links; after a failure, reported on the error channel, it draws nothing.
    NShader_GlyphImpl();

    NShader_GlyphImpl& bindFontTexture(Gfx::Texture2D& texture);
    // Along v: the first colour (the `colour` uniform) up to the stop, then towards colour1.
    NShader_GlyphImpl& setColour0Stop(float stop);
    NShader_GlyphImpl& setColour1(const glm::vec4& colour);

    NShader_GlyphImpl& setUseTextureInner(bool use);
    NShader_GlyphImpl& bindTextureInner(Gfx::Texture2D& texture);
    // The part of the glyph's (u, v) that the inner texture covers, (from, to) each.
    NShader_GlyphImpl& setTextureInnerRange(const glm::vec2& u_range, const glm::vec2& v_range);
    NShader_GlyphImpl& setTextureInnerGradient(const glm::vec4& colour0, float colour0_stop, const glm::vec4& colour1);

    // Fills the mask uniforms from the glyph's mask component; false when the glyph is not to be
    // drawn now (an unresolved mask name, a multiply mask of no area). matrix is the
    // transformation-projection the glyph is drawn with. Call it before binding the other textures:
    // updating the mask picture's GL texture binds it to the active unit.
    bool set_mask_variables(const Glyph& glyph, const glm::mat4& matrix, CMask& mask);

    const ShaderMaskUniforms& GetMaskUniforms() const { return _mask; }
    const std::string& GetFragmentSource() const { return _fragment_source; }

private:
    std::string _fragment_source;
    GLint _colour0Stop = -1;
    GLint _colour1 = -1;
    GLint _useTextureInner = -1;
    GLint _innerURange = -1;
    GLint _innerVRange = -1;
    GLint _innerColour0 = -1;
    GLint _innerColour0Stop = -1;
    GLint _innerColour1 = -1;
    ShaderMaskUniforms _mask;
};

}  // namespace zav
