#include "Platform/Gfx/PixelRead.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <glm/common.hpp>

#include "Platform/Gfx/AbstractFramebuffer.h"

namespace zav::Gfx {

namespace {

const Image::PixelStorage kStorage(4);

}  // namespace

PixelRead::PixelRead(AbstractFramebuffer& source, const CoreMath::Range2Di& area)
    : _buffer(decltype(_buffer)::generate(glGenBuffers)), _size(glm::max(area.size(), glm::ivec2(0)))
{
    _bytes = Image::dataSizeFor(kStorage, Image::PixelFormat::RGBA8Unorm, _size.x, _size.y);
    if (_bytes == 0)
        return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, _buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(_bytes), nullptr, GL_STREAM_READ);
    source.bindForRead();
    glPixelStorei(GL_PACK_ALIGNMENT, kStorage.alignment());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Into the bound buffer: the call returns once the copy is queued.
    glReadPixels(area.min.x, area.min.y, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    _fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Without a flush the fence might never reach the GPU while nothing else is drawn.
    glFlush();
}

PixelRead::~PixelRead()
{
    if (_fence && Context::hasCurrent())
        glDeleteSync(_fence);
}

bool PixelRead::ready()
{
    if (!_fence)
        return true;
    const GLenum state = glClientWaitSync(_fence, 0, 0);
    // A fence the driver cannot wait on is left to the map, which waits in its own way.
    return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED || state == GL_WAIT_FAILED;
}

std::optional<Image::Image2D> PixelRead::take()
{
    if (std::exchange(_taken, true))
        return std::nullopt;
    std::vector<std::uint8_t> data(_bytes);
    if (_bytes != 0) {
        // Mapping waits for the copy where the fence has not signalled yet.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, _buffer);
        const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(_bytes), GL_MAP_READ_BIT);
        if (mapped)
            std::memcpy(data.data(), mapped, _bytes);
        const bool unmapped = mapped && glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // A buffer whose storage was lost while mapped holds no pixels worth keeping.
        if (!unmapped)
            return std::nullopt;
    }
    return Image::Image2D(kStorage, Image::PixelFormat::RGBA8Unorm, _size, std::move(data));
}

}  // namespace zav::Gfx
