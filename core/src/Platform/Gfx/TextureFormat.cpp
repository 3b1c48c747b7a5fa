/*
 * Maps an image's pixel format to the GL triple that stores and uploads it, in one stateless
 * switch.
 */
#include "Platform/Gfx/TextureFormat.h"

namespace zav::Gfx {

PixelTransfer textureFormat(Image::PixelFormat format)
{
    switch (format) {
    case Image::PixelFormat::R8Unorm:
        return {TextureFormat::R8, GL_RED, GL_UNSIGNED_BYTE};
    case Image::PixelFormat::RG8Unorm:
        return {TextureFormat::RG8, GL_RG, GL_UNSIGNED_BYTE};
    case Image::PixelFormat::RGB8Unorm:
        return {TextureFormat::RGB8, GL_RGB, GL_UNSIGNED_BYTE};
    case Image::PixelFormat::RGBA8Unorm:
        break;
    }
    // RGBA8 breaks out to here, sharing this return with values outside the enumeration.
    return {TextureFormat::RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

}  // namespace zav::Gfx
