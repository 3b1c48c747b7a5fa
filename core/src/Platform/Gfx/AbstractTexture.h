// What 2D textures and cube maps share: the GL name, binding to a unit, sampler state.
#pragma once

#include <GLES3/gl3.h>
#include <glm/vec2.hpp>

#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/Sampler.h"
#include "Platform/Gfx/TextureFormat.h"
#include "Platform/Image/ImageView2D.h"
#include "Platform/OwnedName.h"

namespace zav::Gfx {

class AbstractTexture {
public:
    GLuint id() const { return _id; }

    // Binds the texture to texture unit `unit` (GL_TEXTURE0 + unit).
    void bind(int unit);

protected:
    explicit AbstractTexture(GLenum target);
    ~AbstractTexture() = default;
    AbstractTexture(AbstractTexture&&) noexcept = default;
    AbstractTexture& operator=(AbstractTexture&&) noexcept = default;

    // Binds the texture to its target on the active unit, for the calls that follow.
    void bindForChange();
    void setWrappingInternal(SamplerWrapping s, SamplerWrapping t);
    void setMagnificationFilterInternal(SamplerFilter filter);
    void setMinificationFilterInternal(SamplerFilter filter, SamplerMipmap mipmap);
    // Immutable storage; remembered for size checks of later uploads.
    void setStorageInternal(int levels, TextureFormat format, glm::ivec2 size);
    // Sets the unpack state for the image's rows; false (with an error line) when the view
    // holds fewer bytes than its layout needs.
    static bool prepareUpload(const Image::ImageView2D& image, const char* function);

    GLenum _target;
    int _levels = 0;
    TextureFormat _format = TextureFormat::RGBA8;
    glm::ivec2 _size{0, 0};

private:
    OwnedName<GLuint, Context::hasCurrent, glDeleteTextures> _id;
};

}  // namespace zav::Gfx
