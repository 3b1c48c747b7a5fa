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

// A fence the driver cannot wait on counts as signalled: the map waits in its own way.
bool Signalled(GLsync fence)
{
    const GLenum state = glClientWaitSync(fence, 0, 0);
    return state != GL_TIMEOUT_EXPIRED;
}

// Without a flush the fence might never reach the GPU while nothing else is drawn.
GLsync FlushedFence()
{
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    return fence;
}

}  // namespace

PixelRead::PixelRead(AbstractFramebuffer& source, const CoreMath::Range2Di& area, std::shared_ptr<const void> keep)
    : _source(&source), _area(area), _keep(std::move(keep)), _buffer(decltype(_buffer)::generate(glGenBuffers)),
      _size(glm::max(area.size(), glm::ivec2(0)))
{
    _bytes = Image::dataSizeFor(kStorage, Image::PixelFormat::RGBA8Unorm, _size.x, _size.y);
    _fence = FlushedFence();
}

PixelRead::~PixelRead()
{
    if (_fence && Context::hasCurrent())
        glDeleteSync(_fence);
}

void PixelRead::beginCopy()
{
    _copying = true;
    if (_bytes != 0) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, _buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(_bytes), nullptr, GL_STREAM_READ);
        _source->bindForRead();
        glPixelStorei(GL_PACK_ALIGNMENT, kStorage.alignment());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        // Into the bound buffer: the call returns once the copy is queued.
        glReadPixels(_area.min.x, _area.min.y, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    if (_fence)
        glDeleteSync(_fence);
    _fence = FlushedFence();
    _source = nullptr;
    _keep.reset();
}

bool PixelRead::ready()
{
    if (_taken)
        return true;
    if (!_copying) {
        if (_fence && !Signalled(_fence))
            return false;
        beginCopy();
    }
    return !_fence || Signalled(_fence);
}

std::optional<Image::Image2D> PixelRead::take()
{
    if (std::exchange(_taken, true))
        return std::nullopt;
    if (!_copying)
        beginCopy();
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
