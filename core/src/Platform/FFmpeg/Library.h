// FFmpeg's functions as the engine calls them, loaded with FFmpeg's libraries when the first movie
// opens. Linked in, FFmpeg and the hundred-odd libraries it depends on were loaded at every start,
// movie or not, costing about as much time as opening the window and 20 MB.
#pragma once

#include <atomic>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Each function with the library that has it.
#define ZAV_FFMPEG_FUNCTIONS(X)                                                                                        \
    X(avutil, av_channel_layout_copy)                                                                                  \
    X(avutil, av_channel_layout_default)                                                                               \
    X(avutil, av_channel_layout_uninit)                                                                                \
    X(avutil, av_frame_alloc)                                                                                          \
    X(avutil, av_frame_free)                                                                                           \
    X(avutil, av_frame_get_buffer)                                                                                     \
    X(avutil, av_frame_move_ref)                                                                                       \
    X(avutil, av_frame_unref)                                                                                          \
    X(avutil, av_free)                                                                                                 \
    X(avutil, av_freep)                                                                                                \
    X(avutil, av_log_format_line2)                                                                                     \
    X(avutil, av_log_set_callback)                                                                                     \
    X(avutil, av_malloc)                                                                                               \
    X(avutil, av_strerror)                                                                                             \
    X(swresample, swr_alloc_set_opts2)                                                                                 \
    X(swresample, swr_convert)                                                                                         \
    X(swresample, swr_free)                                                                                            \
    X(swresample, swr_get_out_samples)                                                                                 \
    X(swresample, swr_init)                                                                                            \
    X(swscale, sws_freeContext)                                                                                        \
    X(swscale, sws_getCachedContext)                                                                                   \
    X(swscale, sws_scale)                                                                                              \
    X(avcodec, av_packet_alloc)                                                                                        \
    X(avcodec, av_packet_free)                                                                                         \
    X(avcodec, av_packet_unref)                                                                                        \
    X(avcodec, avcodec_alloc_context3)                                                                                 \
    X(avcodec, avcodec_default_get_buffer2)                                                                            \
    X(avcodec, avcodec_find_decoder)                                                                                   \
    X(avcodec, avcodec_flush_buffers)                                                                                  \
    X(avcodec, avcodec_free_context)                                                                                   \
    X(avcodec, avcodec_open2)                                                                                          \
    X(avcodec, avcodec_parameters_to_context)                                                                          \
    X(avcodec, avcodec_receive_frame)                                                                                  \
    X(avcodec, avcodec_send_packet)                                                                                    \
    X(avformat, av_find_input_format)                                                                                  \
    X(avformat, av_guess_frame_rate)                                                                                   \
    X(avformat, av_read_frame)                                                                                         \
    X(avformat, av_seek_frame)                                                                                         \
    X(avformat, avformat_alloc_context)                                                                                \
    X(avformat, avformat_close_input)                                                                                  \
    X(avformat, avformat_find_stream_info)                                                                             \
    X(avformat, avformat_flush)                                                                                        \
    X(avformat, avformat_open_input)                                                                                   \
    X(avformat, avio_alloc_context)                                                                                    \
    X(avformat, avio_context_free)                                                                                     \
    X(avformat, avio_seek)

namespace zav::FFmpeg {

class Library {
public:
    // Loads the libraries and their functions on the first call, from any thread; false, then and
    // on every later call, when one of them is missing.
    static bool Load();
    // True once Load has succeeded; never loads.
    static bool IsLoaded();
    // Why Load failed; empty before and after a load that worked.
    static std::string Error();
    // The functions, once Load has returned true.
    static const Library& Get();

#define ZAV_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    ZAV_FFMPEG_FUNCTIONS(ZAV_FFMPEG_POINTER)
#undef ZAV_FFMPEG_POINTER
};

// Short for Library::Get() at the call sites.
inline const Library& ff() { return Library::Get(); }

}  // namespace zav::FFmpeg
