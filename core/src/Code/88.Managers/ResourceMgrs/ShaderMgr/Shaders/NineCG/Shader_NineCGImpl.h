// The nine-slice program: an image cut by two lines each way, whose corners keep their size while
// the middle column and row stretch or repeat across the drawn quad. Units: 0 image, 1 mask.
#pragma once

#include <glm/vec2.hpp>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_MaskedImageImpl.h"

namespace zav {

class NShader_NineCGImpl : public NShader_MaskedImageImpl {
public:
    // Compiles and links; after a failure, reported on the error channel, it draws nothing.
    NShader_NineCGImpl();

    NShader_NineCGImpl& bindTargetTexture(Gfx::Texture2D& texture);
    // 0 stretches the middle, 1 and 2 repeat it.
    NShader_NineCGImpl& setStretchType(int type);
    // Cut lines in the image's coordinates (x: left, right; y: bottom, top) and in the drawn quad's.
    NShader_NineCGImpl& setCuts(const glm::vec2& x_cuts_u, const glm::vec2& y_cuts_v);
    NShader_NineCGImpl& setCutsInExtended(const glm::vec2& x_cuts_u, const glm::vec2& y_cuts_v);
    // How many copies of the middle fit in the drawn middle, each way.
    NShader_NineCGImpl& setOriginalTimesInExtended(float times_u, float times_v);

private:
    GLint _stretchType = -1;
    GLint _xCuts = -1;
    GLint _yCuts = -1;
    GLint _xCutsExtended = -1;
    GLint _yCutsExtended = -1;
    GLint _timesU = -1;
    GLint _timesV = -1;
};

}  // namespace zav
