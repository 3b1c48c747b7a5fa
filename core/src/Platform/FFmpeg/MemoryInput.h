// A demuxer over bytes held in memory, read through the caller's callbacks: the I/O context, the
// format context on it, and the opening of its streams' decoders, for every movie back end that
// reads through FFmpeg. The bytes must outlive it. Needs Library::Load to have succeeded.
#pragma once

#include "Platform/FFmpeg/Library.h"

namespace zav::FFmpeg {

class MemoryInput {
public:
    using ReadFunction = int (*)(void* opaque, uint8_t* to, int count);
    using SeekFunction = int64_t (*)(void* opaque, int64_t offset, int whence);

    enum class Failure { none, allocation, open, stream_info };
    enum class DecoderFailure { none, no_codec, parameters, open };

    MemoryInput() = default;
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    // Opens the container (forced: that format, else probed) and reads its streams' information.
    // After a failed open nothing is held; after failed stream information the container stays open.
    Failure open(void* opaque, ReadFunction read, SeekFunction seek, int bufferBytes, const AVInputFormat* forced);
    // Frees the format context and the I/O context with its buffer.
    void close();
    AVFormatContext* format() const { return _format; }
    bool holdsAnything() const { return _format != nullptr || _io != nullptr; }

    // The decoder's frame buffers, made by the caller (or refused before they are made).
    using FrameBuffers = int (*)(AVCodecContext* context, AVFrame* frame, int flags);
    // A decoder for the stream parameters, opened; on failure context is null and why is returned.
    // With buffers given, the decoder asks it for each frame's buffers, with opaque as the
    // context's opaque.
    static DecoderFailure OpenDecoder(const AVCodecParameters& parameters, AVCodecContext*& context,
                                      FrameBuffers buffers = nullptr, void* opaque = nullptr);

private:
    AVIOContext* _io = nullptr;
    AVFormatContext* _format = nullptr;
};

}  // namespace zav::FFmpeg
