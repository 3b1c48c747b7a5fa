// Texture storage formats and how image pixel formats are handed to GL.
#pragma once

#include <GLES3/gl3.h>

#include "Platform/Image/PixelFormat.h"

namespace zav::Gfx {

// Sized internal formats for immutable texture storage.
enum class TextureFormat : GLenum {
    R8 = GL_R8,
    RG8 = GL_RG8,
    RGB8 = GL_RGB8,
    RGBA8 = GL_RGBA8,
};

// What GL needs to store and upload pixels of one image format.
struct PixelTransfer {
    TextureFormat internalFormat;
    GLenum format;  // GL_RED, GL_RG, GL_RGB or GL_RGBA
    GLenum type;    // GL_UNSIGNED_BYTE
};

// R8 -> (R8, GL_RED), RG8 -> (RG8, GL_RG), RGB8 -> (RGB8, GL_RGB), RGBA8 -> (RGBA8, GL_RGBA), all
// unsigned bytes. A value outside the enumeration is treated as RGBA8.
PixelTransfer textureFormat(Image::PixelFormat format);

}  // namespace zav::Gfx
