// The flowing image's program: samples its texture at the quad's coordinates shifted by an offset
// and wrapped, so the picture scrolls without end. Units: 0 image, 1 mask.
#pragma once

#include <glm/vec2.hpp>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_MaskedImageImpl.h"

namespace zav {

class NShader_FlowCGImpl : public NShader_MaskedImageImpl {
public:
    // Compiles and links; after a failure, reported on the error channel, it draws nothing.
    NShader_FlowCGImpl();

    // Added to the texture coordinates before they wrap: a whole texture is 1.
    NShader_FlowCGImpl& setUvOffset(const glm::vec2& offset);
private:
    GLint _uvOffset = -1;
};

}  // namespace zav
