/*
 * Creates a GL texture and applies sampler state, storage and unpack state to it. Each change
 * first binds the texture to its target on the active unit and leaves it bound there, displacing
 * what that unit held.
 */
#include "Platform/Gfx/AbstractTexture.h"

#include "Platform/Console.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Image/PixelStorage.h"

namespace zav::Gfx {

AbstractTexture::AbstractTexture(GLenum target) : _target(target), _id(decltype(_id)::generate(glGenTextures)) {}

// The unit stays active afterwards, so later calls of bindForChange() act on it too.
void AbstractTexture::bind(int unit)
{
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(_target, _id);
}

void AbstractTexture::bindForChange()
{
    glBindTexture(_target, _id);
}

void AbstractTexture::setWrappingInternal(SamplerWrapping s, SamplerWrapping t)
{
    bindForChange();
    glTexParameteri(_target, GL_TEXTURE_WRAP_S, static_cast<GLint>(s));
    glTexParameteri(_target, GL_TEXTURE_WRAP_T, static_cast<GLint>(t));
}

void AbstractTexture::setMagnificationFilterInternal(SamplerFilter filter)
{
    bindForChange();
    glTexParameteri(_target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnificationFilterValue(filter)));
}

void AbstractTexture::setMinificationFilterInternal(SamplerFilter filter, SamplerMipmap mipmap)
{
    bindForChange();
    glTexParameteri(_target, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLint>(minificationFilterValue(filter, mipmap)));
}

// Immutable storage can be made once for a GL name; another size needs another texture.
void AbstractTexture::setStorageInternal(int levels, TextureFormat format, glm::ivec2 size)
{
    bindForChange();
    glTexStorage2D(_target, levels, static_cast<GLenum>(format), size.x, size.y);
    _levels = levels;
    _format = format;
    _size = size;
}

bool AbstractTexture::prepareUpload(const Image::ImageView2D& image, const char* function)
{
    const glm::ivec2 size = image.size();
    const std::size_t needed = Image::dataSizeFor(image.storage(), image.format(), size.x, size.y);
    // GL gets a bare pointer and would read past the end of a short view.
    if (image.data().size() < needed) {
        Console::Error() << function << "image data too small: expected at least" << needed
                         << "bytes but got" << image.data().size();
        return false;
    }
    // Unpack state belongs to the context, so all of it is set for each upload. With alignment 4,
    // a row of three RGB8 pixels takes 12 bytes, not 9; row length 0 means the image's own width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, image.storage().alignment());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    return true;
}

}  // namespace zav::Gfx
