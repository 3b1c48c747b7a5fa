// Decodes an Ogg movie (the first Theora and the first Vorbis stream) on a thread of its own, into
// two lists the owner takes from: pictures in a chosen pixel layout and blocks of interleaved float
// sound. The thread keeps at most max_frames pictures queued. Plain records and functions; it knows
// nothing of the engine but the reader it is given.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <theora/codec.h>

namespace zav {

// The source of bytes. read answers the bytes read, 0 at the end and -1 on an error; close releases
// the source and the reader itself.
struct OggReader {
    int64_t (*read)(OggReader* reader, void* to, size_t count) = nullptr;
    void (*close)(OggReader* reader) = nullptr;
    void* source = nullptr;
};

// Pixel layouts of a decoded picture.
enum OggPixelFormat : int {
    kOggYV12 = 0,  // luma, then Cr, then Cb, chroma at half width and height
    kOggIYUV = 1,  // luma, then Cb, then Cr
    kOggRGB = 2,   // 3 bytes a pixel
    kOggRGBA = 3,  // 4 bytes a pixel, alpha 255
};

struct OggVideoFrame {
    uint32_t play_ms = 0;
    double fps = 0.0;
    uint32_t width = 0;
    uint32_t height = 0;
    int format = 0;
    std::unique_ptr<uint8_t[]> pixels;
    OggVideoFrame* next = nullptr;
};

struct OggAudioPacket {
    uint32_t play_ms = 0;
    int32_t channels = 0;
    int32_t rate = 0;
    int32_t frames = 0;
    std::unique_ptr<float[]> samples;  // frames x channels, interleaved
    OggAudioPacket* next = nullptr;
};

// Crops the decoded planes to the visible picture at (x, y) and converts it; null for a bad format.
// The luma offset is rounded down to even, the chroma offset halved.
using OggConverter = std::unique_ptr<uint8_t[]> (*)(const th_ycbcr_buffer planes, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
std::unique_ptr<uint8_t[]> OggDecoder_Convert(int format, const th_ycbcr_buffer planes, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// The sizes a Theora identification header declares.
struct OggDeclaredSize {
    uint32_t picture_width = 0;
    uint32_t picture_height = 0;
    uint32_t frame_width = 0;
    uint32_t frame_height = 0;
};

struct OggDecoder {
    bool thread_started = false;
    std::mutex lock;  // guards the lists, the counters and the ready and stream flags
    std::atomic<int> halt{0};
    std::atomic<int> thread_done{0};
    std::thread thread;
    OggReader* reader = nullptr;  // closed by the thread as it ends
    uint32_t max_frames = 0;
    int ready = 0;
    uint32_t video_count = 0;
    int has_video = 0;
    int has_audio = 0;
    int format = 0;
    // The largest picture side taken; a header past it (or a frame past what such a picture needs)
    // ends the thread before the decoder and its buffers are made.
    uint32_t max_side = 0;
    int size_refused = 0;
    OggDeclaredSize refused_size;
    OggConverter converter = nullptr;
    OggVideoFrame* video_head = nullptr;
    OggVideoFrame* video_tail = nullptr;
    OggAudioPacket* audio_head = nullptr;
    OggAudioPacket* audio_tail = nullptr;
};

// Starts decoding from the reader, which the decoder then owns; null for a format above 3 or when
// the thread cannot be started, the reader closed either way. Pictures have sides up to max_side.
OggDecoder* OggDecoder_Start(OggReader* reader, uint32_t max_frames, int format, uint32_t max_side);
// Stops and joins the thread, then frees the decoder with everything still queued. Null is ignored.
void OggDecoder_Stop(OggDecoder* decoder);

// Each takes the lock and answers 0 for a null decoder. Running: something is queued, or the
// thread has not finished.
int OggDecoder_IsRunning(OggDecoder* decoder);
int OggDecoder_IsReady(OggDecoder* decoder);
int OggDecoder_HasVideo(OggDecoder* decoder);
int OggDecoder_HasAudio(OggDecoder* decoder);
uint32_t OggDecoder_VideoCount(OggDecoder* decoder);
// 1 when the thread ended on a header whose sizes are past max_side, which are then in size.
int OggDecoder_SizeRefused(OggDecoder* decoder, OggDeclaredSize* size);

// The oldest item, or null; the caller owns it and frees it below.
OggVideoFrame* OggDecoder_TakeVideo(OggDecoder* decoder);
OggAudioPacket* OggDecoder_TakeAudio(OggDecoder* decoder);
void OggDecoder_FreeVideo(OggVideoFrame* frame);
void OggDecoder_FreeAudio(OggAudioPacket* packet);

}  // namespace zav
