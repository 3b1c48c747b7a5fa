// The WebM back end: demuxes and decodes through FFmpeg straight from the movie's bytes in memory
// (VP8 or VP9 pictures, Vorbis or Opus sound), converts pictures to the three planes and sound to
// float blocks, and keeps pictures in time with a clock that runs once the sound has started.
// The file is opened and probed wherever Probe runs (the loader thread for a movie line), the rest
// on the core thread; the decoders keep one thread each.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace zav {

namespace FFmpeg {
class MemoryInput;
}

class VideoBuffer_ffmpeg : public VideoBufferAbstract {
public:
    // The read position over the movie's bytes, handed to FFmpeg's reading callbacks.
    struct BufferData {
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        uint64_t pos = 0;
    };

    // At most this many packets are read in one Draw; the rest waits for the next frame.
    static constexpr int32_t MAX_PACKETS_PER_DRAW = 64;
    static constexpr int32_t AUDIO_BUFFER_SIZE = 4096;

    VideoBuffer_ffmpeg();
    ~VideoBuffer_ffmpeg() override;

    void Stop() override;
    bool IsFinished() override;
    void Draw(sMovie& state, double delta_ms) override;

    // The video decoder's frame buffers: refused past the largest picture's frame, else FFmpeg's own.
    static int BoundedFrameBuffers(AVCodecContext* context, AVFrame* frame, int flags);
    // FFmpeg's reading callbacks over a BufferData.
    static int my_read_packet(void* opaque, uint8_t* buf, int buf_size);
    static int64_t my_seek(void* opaque, int64_t offset, int whence);

    // True while a movie is open.
    bool IsOpen() const;
    // True while any FFmpeg object is held.
    bool HoldsFFmpegObjects() const;
    float GetClockMs() const { return _clock_ms; }
    double GetPositionMs() const override { return _clock_ms; }
    bool HasAudioStream() const { return _audio_stream_index >= 0; }
    int32_t GetPacketsReadInLastDraw() const { return _packets_read_in_draw; }

protected:
    bool Probe(std::shared_ptr<NStream> stream, bool loop) override;
    bool FinishOpen() override;

private:
    void update();
    // One packet into its queue; false at the end of the file or on a read error, which both end
    // the reading.
    bool read_packet();
    bool process_video_packets();
    void receive_video_frames();
    void decode_frames_video();
    void upload_frame(const AVFrame& frame);
    void init_audio();
    bool process_audio_packets();
    void decode_frames_audio();
    // Converts one frame into samples and queues it; false when the frame is too large.
    void queue_audio_frame(const AVFrame& frame, const char* function);
    void reset_for_loop();
    void cleanup();
    void release_queues();
    float presentation_ms(int64_t pts, int stream_index) const;
    bool ClockRuns() const;

    struct PacketDeleter {
        void operator()(AVPacket* packet) const;
    };
    struct FrameDeleter {
        void operator()(AVFrame* frame) const;
    };
    using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
    using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
    struct TimedFrame {
        FramePtr frame;
        float pts_ms = 0.0f;
    };

    BufferData _buffer_data;
    bool _read_eof = false;
    bool _reached_eof = false;
    float _clock_ms = 0.0f;
    float _last_shown_pts_ms = -1.0f;
    AVCodecContext* _video_codec_ctx = nullptr;
    AVCodecContext* _audio_codec_ctx = nullptr;
    std::unique_ptr<FFmpeg::MemoryInput> _input;
    SwsContext* _sws_ctx = nullptr;
    SwrContext* _swr_ctx = nullptr;
    AVFrame* _frame = nullptr;
    AVPacket* _packet = nullptr;
    int32_t _video_stream_index = -1;
    int32_t _audio_stream_index = -1;
    float _frame_duration_ms = 0.0f;
    bool _audio_failed = false;
    std::deque<PacketPtr> _packets_video;
    std::deque<TimedFrame> _frames_video;
    std::deque<PacketPtr> _packets_audio;
    std::deque<FramePtr> _frames_audio;
    // The picture converted for upload, at the size of the last decoded picture.
    FramePtr _yuv;
    int32_t _packets_read_in_draw = 0;
    // The play state last written by update while not playing, so a pause is logged once.
    PlayState _logged_state = PlayState::unknown;
    int32_t _max_frame_side = 0;
    // The picture size whose frame buffers the decoder asked for and was refused; 0 x 0 for none.
    CoreMath::Vector2i _refused_frame;
};

}  // namespace zav
