// A read of a framebuffer's pixels that does not hold the caller until the GPU has drawn them: the
// pixels are copied into a pixel buffer behind a fence, and taken once the fence has signalled.
#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <optional>

#include <glm/vec2.hpp>

#include "Code/90.Utility/Range.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Image/Image2D.h"
#include "Platform/OwnedName.h"

namespace zav::Gfx {

class AbstractFramebuffer;

class PixelRead {
public:
    // Starts the read of the area; the pixels are what AbstractFramebuffer::read would answer now.
    PixelRead(AbstractFramebuffer& source, const CoreMath::Range2Di& area);
    ~PixelRead();
    PixelRead(const PixelRead&) = delete;
    PixelRead& operator=(const PixelRead&) = delete;

    // The GPU has written the pixels: take() would not wait. Never waits itself.
    bool ready();
    // The pixels as RGBA8 with row alignment 4, bottom row first, waiting for them when they are
    // not ready; once only. Nothing when the buffer could not be read.
    std::optional<Image::Image2D> take();

private:
    OwnedName<GLuint, Context::hasCurrent, glDeleteBuffers> _buffer;
    GLsync _fence = nullptr;
    glm::ivec2 _size{0, 0};
    std::size_t _bytes = 0;
    bool _taken = false;
};

}  // namespace zav::Gfx
