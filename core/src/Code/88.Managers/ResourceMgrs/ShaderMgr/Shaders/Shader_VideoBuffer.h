// The movie program: turns the three 8-bit planes of a frame (Y' on unit 0, Cb on 1, Cr on 2) into
// colour, and can key out a background colour with a soft edge and spill suppression. One program
// serves every movie: each draw sets all its uniforms first.
#pragma once

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class Shader_VideoBuffer : public NShader_SpriteImpl {
public:
    // Needs a current GL context; aborts when the engine's own source does not build.
    Shader_VideoBuffer();

    // key: red, green and blue of the key colour, 0 to 1.
    Shader_VideoBuffer& SetUniforms(bool chromakey_use, CoreMath::Vector2i size, const glm::vec3& key,
                                    float similarity, float smoothness, float spill, bool chromakey_debug);

    // Cb and Cr of a colour on the 0 to 1 scale, as the planes hold them.
    static glm::vec2 KeyChroma(const glm::vec3& key);

private:
    GLint _y_tex = -1;
    GLint _cb_tex = -1;
    GLint _cr_tex = -1;
    GLint _chromakey_use = -1;
    GLint _chromakey_debug = -1;
    GLint _video_size = -1;
    GLint _keyCC = -1;
    GLint _similarity = -1;
    GLint _smoothness = -1;
    GLint _spill = -1;
};

}  // namespace zav
