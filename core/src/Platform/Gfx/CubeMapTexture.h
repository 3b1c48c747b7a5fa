// A cube-map GL texture with immutable storage: six square faces looked up by direction.
#pragma once

#include "Platform/Gfx/AbstractTexture.h"

namespace zav::Gfx {

enum class CubeMapCoordinate : GLenum {
    PositiveX = GL_TEXTURE_CUBE_MAP_POSITIVE_X,
    NegativeX = GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
    PositiveY = GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
    NegativeY = GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
    PositiveZ = GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
    NegativeZ = GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

class CubeMapTexture : public AbstractTexture {
public:
    CubeMapTexture() : AbstractTexture(GL_TEXTURE_CUBE_MAP) {}

    // Storage for all six faces of this size. With immutable storage a minification filter with
    // mipmap selection only reaches the levels made here, so one level is complete.
    CubeMapTexture& setStorage(int levels, TextureFormat format, glm::ivec2 size);
    CubeMapTexture& setSubImage(CubeMapCoordinate face, int level, glm::ivec2 offset,
                                const Image::ImageView2D& image);

    CubeMapTexture& setWrapping(SamplerWrapping wrapping);
    CubeMapTexture& setMagnificationFilter(SamplerFilter filter);
    CubeMapTexture& setMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap = SamplerMipmap::Base);

    int levels() const { return _levels; }
    TextureFormat format() const { return _format; }
    glm::ivec2 size() const { return _size; }
};

}  // namespace zav::Gfx
