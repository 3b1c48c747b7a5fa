// The back end for Ogg Theora movies with Vorbis sound. A decoder thread of its own reads the
// movie's loaded bytes at most 30 pictures ahead; each frame, while the movie plays, its clock
// moves on, the picture due is uploaded and drawn, and the sound due is queued on the source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"

namespace zav {

struct OggAudioPacket;
struct OggDecoder;
struct OggVideoFrame;

class VideoBuffer_theora : public VideoBufferAbstract {
public:
    // Pictures the decoder may keep queued.
    static constexpr uint32_t kMaxQueuedFrames = 30;

    VideoBuffer_theora();
    ~VideoBuffer_theora() override;

    // Rewinds: a new decoder starts over the same bytes and the sound queued so far is dropped.
    void Stop() override;
    // True when the movie does not loop, the decoder has nothing left and no picture is current.
    bool IsFinished() override;
    void Draw(sMovie& state, double delta_ms) override;

    bool IsOpen() const { return _decoder != nullptr; }
    bool HasVideo() const { return _has_video; }
    bool HasAudio() const { return _has_audio; }
    uint32_t GetFrameMs() const { return _frame_ms; }
    float GetClockMs() const { return _clock_ms; }
    double GetPositionMs() const override { return _clock_ms; }
    // The decoder's thread has read all it will; what it decoded may still wait to be taken.
    bool DecoderFinished() const;
    // Pictures the decoder holds ready.
    uint32_t GetQueuedPictures() const;
    // The play time of the current picture; -1 without one.
    int64_t GetCurrentPlayMs() const;

protected:
    bool Probe(std::shared_ptr<NStream> stream, bool loop) override;
    bool FinishOpen() override;

private:
    // Starts a decoder over _stream and waits, at most 1 s, for its headers and first items.
    bool StartDecoder();
    void StopDecoder();
    void ChooseFrame();
    void FeedAudio();
    void ResetAudio();
    void UploadCurrent();

    OggDecoder* _decoder = nullptr;
    OggVideoFrame* _current_frame = nullptr;
    // The next sound packet, taken from the decoder and not yet due.
    OggAudioPacket* _next_audio = nullptr;
    uint32_t _frame_ms = 0;
    float _clock_ms = 0.0f;
    bool _has_video = false;
    bool _has_audio = false;
    // The current picture is in the plane textures; some picture ever was.
    bool _current_uploaded = false;
    bool _any_uploaded = false;
    float _queued_seconds = 0.0f;
    // Why the header's sizes were refused; the movie then ends as it opens.
    std::wstring _header_refusal;
};

}  // namespace zav
