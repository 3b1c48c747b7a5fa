// What off-screen framebuffers and the window's framebuffer share: a viewport, binding for
// drawing and reading pixels back.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <utility>

#include "Code/90.Utility/Range.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Image/Image2D.h"
#include "Platform/OwnedName.h"

namespace zav::Gfx {

class Texture2D;

class AbstractFramebuffer {
public:
    AbstractFramebuffer(const AbstractFramebuffer&) = delete;
    AbstractFramebuffer& operator=(const AbstractFramebuffer&) = delete;

    GLuint id() const { return _id; }

    const CoreMath::Range2Di& viewport() const { return _viewport; }
    // Stores the viewport; it takes effect at once when this framebuffer is bound for drawing,
    // otherwise at the next bind.
    AbstractFramebuffer& setViewport(const CoreMath::Range2Di& viewport);

    // Binds the framebuffer for drawing and sets its viewport.
    void bind();

    // The pixels of the area as RGBA8 with row alignment 4, bottom row first (GL's order).
    Image::Image2D read(const CoreMath::Range2Di& area);
    // The reads so far in the process: each one waits for the GPU, so tests show a draw path
    // makes none.
    static std::uint64_t readCount();
    // Binds the framebuffer and its colour buffer as the source of reads and copies.
    void bindForRead() const;
    // The draws, colour clears and copies into any framebuffer so far in the process: while it
    // stays the same, every picture is as it was.
    static std::uint64_t colourWriteCount();
    static void countColourWrite();

    // Copies the area's colour pixels into the same area of the destination, texel for texel, on
    // the GPU. The destination stays bound for drawing.
    void copyColorTo(AbstractFramebuffer& destination, const CoreMath::Range2Di& area) const;
    // Copies the area's colour pixels into level 0 of the texture from its origin, texel for texel,
    // on the GPU. The texture stays bound on the active unit.
    void copyColorTo(Texture2D& destination, const CoreMath::Range2Di& area) const;

protected:
    // readBuffer: the colour buffer read() takes its pixels from.
    // The window's framebuffer has the empty name 0, which is never deleted.
    using Name = OwnedName<GLuint, Context::hasCurrent, glDeleteFramebuffers>;

    AbstractFramebuffer(Name id, GLenum readBuffer, const CoreMath::Range2Di& viewport)
        : _id(std::move(id)), _readBuffer(readBuffer), _viewport(viewport)
    {
    }
    ~AbstractFramebuffer() = default;
    AbstractFramebuffer(AbstractFramebuffer&&) noexcept = default;
    AbstractFramebuffer& operator=(AbstractFramebuffer&&) noexcept = default;

    // Binds for drawing without touching the viewport (clears use this).
    void bindForDraw() const;

    Name _id;
    GLenum _readBuffer;
    CoreMath::Range2Di _viewport;
};

}  // namespace zav::Gfx
