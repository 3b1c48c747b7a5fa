// A read of a framebuffer's pixels that does not hold the caller until the GPU has drawn them: the
// pixels are copied into a pixel buffer behind a fence, and taken once the fence has signalled.
// The copy begins once what was drawn before the read is done: a software rasteriser makes even a
// copy into a buffer wait for the drawing.
#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <memory>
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
    // The read of the area; the pixels are what AbstractFramebuffer::read would answer now. Until
    // the copy has begun the source must stay and not be drawn into: "keep" holds what keeps it,
    // and is let go then.
    PixelRead(AbstractFramebuffer& source, const CoreMath::Range2Di& area, std::shared_ptr<const void> keep = {});
    ~PixelRead();
    PixelRead(const PixelRead&) = delete;
    PixelRead& operator=(const PixelRead&) = delete;

    // The GPU has written the pixels: take() would not wait. Never waits itself; begins the copy
    // once the drawing before the read is done.
    bool ready();
    // The pixels as RGBA8 with row alignment 4, bottom row first, waiting for them when they are
    // not ready; once only. Nothing when the buffer could not be read.
    std::optional<Image::Image2D> take();

private:
    void beginCopy();

    AbstractFramebuffer* _source;
    CoreMath::Range2Di _area;
    std::shared_ptr<const void> _keep;
    OwnedName<GLuint, Context::hasCurrent, glDeleteBuffers> _buffer;
    // Signalled once the drawing before the read is done, then once the copy is.
    GLsync _fence = nullptr;
    bool _copying = false;
    glm::ivec2 _size{0, 0};
    std::size_t _bytes = 0;
    bool _taken = false;
};

}  // namespace zav::Gfx
