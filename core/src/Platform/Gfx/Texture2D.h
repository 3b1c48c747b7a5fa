// A 2D GL texture with immutable storage. Image rows are uploaded bottom row first, as images
// store them, so texture coordinate v = 0 is the picture's bottom edge.
#pragma once

#include "Platform/Gfx/AbstractTexture.h"

namespace zav::Gfx {

class Texture2D : public AbstractTexture {
public:
    Texture2D() : AbstractTexture(GL_TEXTURE_2D) {}

    Texture2D& setStorage(int levels, TextureFormat format, glm::ivec2 size);
    // Uploads the image into a level at offset, honouring its row alignment. The image's pixel
    // format decides the upload format (textureFormat).
    Texture2D& setSubImage(int level, glm::ivec2 offset, const Image::ImageView2D& image);

    Texture2D& setWrapping(SamplerWrapping wrapping) { return setWrapping(wrapping, wrapping); }
    Texture2D& setWrapping(SamplerWrapping s, SamplerWrapping t);
    Texture2D& setMagnificationFilter(SamplerFilter filter);
    Texture2D& setMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap = SamplerMipmap::Base);
    // Fills the levels below 0 from level 0.
    Texture2D& generateMipmap();

    int levels() const { return _levels; }
    TextureFormat format() const { return _format; }
    glm::ivec2 size() const { return _size; }
};

}  // namespace zav::Gfx
