/*
 * Draws to, copies from and reads back an OpenGL framebuffer through its id. Draw and read
 * bindings are set separately, and both copies and the pixel read go through bindForRead first.
 * Two process-wide counters, shared by all framebuffers, tally reads and colour writes.
 */
#include "Platform/Gfx/AbstractFramebuffer.h"

#include <atomic>
#include <utility>
#include <vector>

#include <glm/common.hpp>

#include "Platform/Gfx/Texture2D.h"

namespace zav::Gfx {

namespace {

void applyViewport(const CoreMath::Range2Di& viewport)
{
    glViewport(viewport.min.x, viewport.min.y, viewport.sizeX(), viewport.sizeY());
}

std::atomic<std::uint64_t> readsSoFar{0};
std::atomic<std::uint64_t> colourWritesSoFar{0};

}  // namespace

// The GL viewport belongs to the context, not the framebuffer, so it changes at once only if this
// one is bound for drawing; otherwise the stored value waits for bind().
AbstractFramebuffer& AbstractFramebuffer::setViewport(const CoreMath::Range2Di& viewport)
{
    _viewport = viewport;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    if (static_cast<GLuint>(bound) == _id)
        applyViewport(_viewport);
    return *this;
}

void AbstractFramebuffer::bind()
{
    bindForDraw();
    applyViewport(_viewport);
}

void AbstractFramebuffer::bindForDraw() const
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _id);
}

void AbstractFramebuffer::bindForRead() const
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _id);
    // Must follow the bind: glReadBuffer changes the framebuffer currently bound for reading.
    glReadBuffer(_readBuffer);
}

std::uint64_t AbstractFramebuffer::readCount() { return readsSoFar.load(); }

std::uint64_t AbstractFramebuffer::colourWriteCount() { return colourWritesSoFar.load(); }

void AbstractFramebuffer::countColourWrite() { ++colourWritesSoFar; }

// Leaves the destination bound for drawing with the GL viewport untouched, so call bind() before
// drawing to it.
void AbstractFramebuffer::copyColorTo(AbstractFramebuffer& destination, const CoreMath::Range2Di& area) const
{
    bindForRead();
    destination.bindForDraw();
    countColourWrite();
    glBlitFramebuffer(area.min.x, area.min.y, area.max.x, area.max.y, area.min.x, area.min.y, area.max.x, area.max.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void AbstractFramebuffer::copyColorTo(Texture2D& destination, const CoreMath::Range2Di& area) const
{
    bindForRead();
    glBindTexture(GL_TEXTURE_2D, destination.id());
    countColourWrite();
    // The area's min corner lands at texel (0, 0) of level 0, unlike the blit, which keeps its
    // coordinates.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area.min.x, area.min.y, area.sizeX(), area.sizeY());
}

Image::Image2D AbstractFramebuffer::read(const CoreMath::Range2Di& area)
{
    // Counts even an empty area, which makes no GL call.
    ++readsSoFar;
    const glm::ivec2 size = glm::max(area.size(), glm::ivec2(0));
    const Image::PixelStorage storage(4);
    std::vector<std::uint8_t> data(Image::dataSizeFor(storage, Image::PixelFormat::RGBA8Unorm, size.x, size.y));
    if (!data.empty()) {
        bindForRead();
        glPixelStorei(GL_PACK_ALIGNMENT, storage.alignment());
        // Pack state persists in the context; a leftover row length or skip would make
        // glReadPixels write past data.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glReadPixels(area.min.x, area.min.y, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    }
    return Image::Image2D(storage, Image::PixelFormat::RGBA8Unorm, size, std::move(data));
}

}  // namespace zav::Gfx
