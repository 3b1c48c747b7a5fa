/*
 * Gives the shared texture operations a two-dimensional, chainable form. Storage has to exist
 * before setSubImage can fill it, and mipmaps are generated after level 0 has its pixels.
 */
#include "Platform/Gfx/Texture2D.h"

namespace zav::Gfx {

Texture2D& Texture2D::setStorage(int levels, TextureFormat format, glm::ivec2 size)
{
    setStorageInternal(levels, format, size);
    return *this;
}

Texture2D& Texture2D::setSubImage(int level, glm::ivec2 offset, const Image::ImageView2D& image)
{
    // A refused image leaves the texture as it was; the caller gets the same return value either
    // way.
    if (!prepareUpload(image, "Gfx::Texture2D::setSubImage():"))
        return *this;
    // The transfer format follows the image, not the format given to setStorage; GL requires the
    // two to be compatible.
    const PixelTransfer transfer = textureFormat(image.format());
    bindForChange();
    glTexSubImage2D(GL_TEXTURE_2D, level, offset.x, offset.y, image.size().x, image.size().y,
                    transfer.format, transfer.type, image.data().data());
    return *this;
}

Texture2D& Texture2D::setWrapping(SamplerWrapping s, SamplerWrapping t)
{
    setWrappingInternal(s, t);
    return *this;
}

Texture2D& Texture2D::setMagnificationFilter(SamplerFilter filter)
{
    setMagnificationFilterInternal(filter);
    return *this;
}

Texture2D& Texture2D::setMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap)
{
    setMinificationFilterInternal(filter, mipmap);
    return *this;
}

Texture2D& Texture2D::generateMipmap()
{
    // Later changes to level 0 do not reach the other levels until this is called again.
    bindForChange();
    glGenerateMipmap(GL_TEXTURE_2D);
    return *this;
}

}  // namespace zav::Gfx
