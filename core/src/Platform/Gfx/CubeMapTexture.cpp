/*
 * Fills and configures a cube map through the base class's helpers, adding what cube maps need:
 * uploads aimed at one face and wrapping on a third axis.
 */
#include "Platform/Gfx/CubeMapTexture.h"

namespace zav::Gfx {

CubeMapTexture& CubeMapTexture::setStorage(int levels, TextureFormat format, glm::ivec2 size)
{
    setStorageInternal(levels, format, size);
    return *this;
}

CubeMapTexture& CubeMapTexture::setSubImage(CubeMapCoordinate face, int level, glm::ivec2 offset,
                                            const Image::ImageView2D& image)
{
    // A view that is too small leaves the face unchanged, with the error already printed.
    if (!prepareUpload(image, "Gfx::CubeMapTexture::setSubImage():"))
        return *this;
    const PixelTransfer transfer = textureFormat(image.format());
    // The texture is bound as a whole cube map, while the upload below names the single face as
    // its target.
    bindForChange();
    glTexSubImage2D(static_cast<GLenum>(face), level, offset.x, offset.y, image.size().x,
                    image.size().y, transfer.format, transfer.type, image.data().data());
    return *this;
}

CubeMapTexture& CubeMapTexture::setWrapping(SamplerWrapping wrapping)
{
    // This also binds the texture, which the third-axis call below relies on.
    setWrappingInternal(wrapping, wrapping);
    // The third axis matters for lookups that land exactly on an edge between faces.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrapping));
    return *this;
}

CubeMapTexture& CubeMapTexture::setMagnificationFilter(SamplerFilter filter)
{
    setMagnificationFilterInternal(filter);
    return *this;
}

CubeMapTexture& CubeMapTexture::setMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap)
{
    setMinificationFilterInternal(filter, mipmap);
    return *this;
}

}  // namespace zav::Gfx
