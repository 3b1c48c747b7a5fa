// How textures are sampled: filters and wrapping.
#pragma once

#include <GLES3/gl3.h>

namespace zav::Gfx {

enum class SamplerFilter { Nearest, Linear };

// Mipmap selection of the minification filter: Base samples level 0 only.
enum class SamplerMipmap { Base, Nearest, Linear };

enum class SamplerWrapping : GLenum {
    ClampToEdge = GL_CLAMP_TO_EDGE,
    Repeat = GL_REPEAT,
    MirroredRepeat = GL_MIRRORED_REPEAT,
};

// The GL filter value: GL_NEAREST / GL_LINEAR for magnification, and with the mipmap
// selection GL_NEAREST_MIPMAP_NEAREST ... GL_LINEAR_MIPMAP_LINEAR for minification.
GLenum magnificationFilterValue(SamplerFilter filter);
GLenum minificationFilterValue(SamplerFilter filter, SamplerMipmap mipmap);

}  // namespace zav::Gfx
