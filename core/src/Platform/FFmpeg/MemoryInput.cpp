#include "Platform/FFmpeg/MemoryInput.h"

namespace zav::FFmpeg {

MemoryInput::~MemoryInput() { close(); }

MemoryInput::Failure MemoryInput::open(void* opaque, ReadFunction read, SeekFunction seek, int bufferBytes,
                                       const AVInputFormat* forced)
{
    close();
    auto* buffer = static_cast<unsigned char*>(ff().av_malloc(static_cast<size_t>(bufferBytes)));
    if (!buffer)
        return Failure::allocation;
    _io = ff().avio_alloc_context(buffer, bufferBytes, 0, opaque, read, nullptr, seek);
    if (!_io) {
        // No context owns the buffer yet.
        ff().av_free(buffer);
        return Failure::allocation;
    }
    _format = ff().avformat_alloc_context();
    if (!_format) {
        close();
        return Failure::allocation;
    }
    _format->pb = _io;
    // The I/O context stays ours: closing the input must not free it.
    _format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Through the member: a failed open frees the context and leaves it null.
    if (ff().avformat_open_input(&_format, nullptr, forced, nullptr) < 0) {
        close();
        return Failure::open;
    }
    if (ff().avformat_find_stream_info(_format, nullptr) < 0)
        return Failure::stream_info;
    return Failure::none;
}

void MemoryInput::close()
{
    if (_format)
        ff().avformat_close_input(&_format);
    if (_io) {
        ff().av_freep(&_io->buffer);
        ff().avio_context_free(&_io);
    }
}

MemoryInput::DecoderFailure MemoryInput::OpenDecoder(const AVCodecParameters& parameters, AVCodecContext*& context,
                                                     FrameBuffers buffers, void* opaque)
{
    context = nullptr;
    const AVCodec* codec = ff().avcodec_find_decoder(parameters.codec_id);
    if (!codec)
        return DecoderFailure::no_codec;
    context = ff().avcodec_alloc_context3(codec);
    if (!context || ff().avcodec_parameters_to_context(context, &parameters) < 0) {
        ff().avcodec_free_context(&context);
        return DecoderFailure::parameters;
    }
    if (buffers != nullptr) {
        context->get_buffer2 = buffers;
        context->opaque = opaque;
    }
    if (ff().avcodec_open2(context, codec, nullptr) < 0) {
        ff().avcodec_free_context(&context);
        return DecoderFailure::open;
    }
    return DecoderFailure::none;
}

}  // namespace zav::FFmpeg
