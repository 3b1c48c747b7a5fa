// The flowing image's program: samples its texture at the quad's coordinates shifted by an offset
// and wrapped, so the picture scrolls without end. Units: 0 image, 1 mask.
#pragma once

#include <glm/vec2.hpp>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ShaderMaskUniforms.h"

namespace zav {

class CMask;
class NObj;

class NShader_FlowCGImpl : public NShader_SpriteImpl {
public:
    // Compiles and links; after a failure, reported on the error channel, it draws nothing.
    NShader_FlowCGImpl();

    // The image, on unit 0.
    void bindTexture(Gfx::Texture2D& texture) override;
    void bindMaskTexture(Gfx::Texture2D& mask) override;
    // Added to the texture coordinates before they wrap: a whole texture is 1.
    NShader_FlowCGImpl& setUvOffset(const glm::vec2& offset);
    // The mask of the component over the target drawn at frame size; false when nothing is to be
    // drawn (see ShaderMaskUniforms::SetForTarget).
    bool set_mask_variables(NObj& target, int frame_width, int frame_height, CMask& mask);

    const ShaderMaskUniforms& GetMaskUniforms() const { return _mask; }

private:
    GLint _uvOffset = -1;
    ShaderMaskUniforms _mask;
};

}  // namespace zav
