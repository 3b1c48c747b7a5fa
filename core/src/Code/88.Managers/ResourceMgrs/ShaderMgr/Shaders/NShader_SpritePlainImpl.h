// The program of a sprite with no transition running and no mask: one texture sampled at the
// frame's rectangle, times the colour. It draws what the sprite program draws for such a sprite,
// at the cost of one texture read per pixel. Unit 0: the frame.
#pragma once

#include <string>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/90.Utility/Range.h"

namespace zav {

class NShader_SpritePlainImpl : public NShader_SpriteImpl {
public:
    // Which draws the program takes. At progress 0 and 1 the fade of a frame into itself is the
    // frame's own alpha, and times opaque white the frame keeps its colour: the settled forms leave
    // those steps out, each of which a software renderer pays for on every pixel. Most sprites sit
    // at progress 1 in white. The "every pixel" forms also leave out the drop of nearly transparent
    // pixels, which takes the software renderer off its fast path: for a frame whose drop changes
    // nothing (DropChangesNothing).
    enum class Form { anyProgress, settled, settledWhite, settledEveryPixel, settledWhiteEveryPixel };

    // Compiles and links; after a failure, reported on the error channel, it draws nothing.
    explicit NShader_SpritePlainImpl(Form form = Form::anyProgress);
    // The form that draws a frame at this progress in this colour (channels 0 to 1).
    static Form FormFor(float progress, const glm::vec4& colour);
    // The settled form's counterpart that drops no pixel; any other form as it is.
    static Form EveryPixelForm(Form form);
    // The name the shader manager keeps the form's program under.
    static const std::wstring& ProgramName(Form form);
    // Whether dropping the pixels whose frame alpha is at most 0.01 leaves the picture as it is, so an
    // "every pixel" form draws the same. Always when the frame has no such texel; when its only such
    // texels are fully transparent, when every pixel's sample lands on one texel's centre (a frame of
    // whole texels drawn unscaled and unturned onto whole pixels of the viewport: its neighbours weigh
    // under 1e-4) and the blending leaves the picture beneath a transparent pixel unchanged.
    // matrix: the unit quad's clip-space matrix; texels: the frame's size in texels.
    static bool DropChangesNothing(bool no_faint_texel, bool no_clear_texel, const glm::mat4& matrix,
                                   const glm::vec2& texels, const glm::vec2& frame_origin_texels,
                                   const CoreMath::Range2Di& viewport, bool transparent_keeps_beneath);

    NShader_SpritePlainImpl& bindTextureFirst(Gfx::Texture2D& texture);
    // Where the frame lies inside its texture.
    NShader_SpritePlainImpl& setTextureMatrixFirst(const glm::mat3& matrix);
    // The frame's progress, 0 to 1: the sprite program cross-fades a frame into itself by it, which
    // leaves the picture as it is but decides which nearly transparent pixels are dropped. Only 0
    // and 1 for a settled form, whose colour is only white when it is the white one.
    NShader_SpritePlainImpl& setTimePassedFraction(float fraction);

private:
    GLint _textureMatrixFirst = -1;
    GLint _timePassedFraction = -1;
};

}  // namespace zav
