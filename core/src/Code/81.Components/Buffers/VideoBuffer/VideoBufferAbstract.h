// What the movie object drives, whatever the movie's format: a back end opens a movie from its
// loaded bytes, plays, pauses, stops, says when it has finished and draws one frame at a time. The
// base holds what every back end shares: the picture as three 8-bit planes (Y' at full size, Cb and
// Cr at half size), their drawing, and the movie's sound as float blocks queued on one source.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/90.Utility/Vector.h"
#include "Platform/Audio/Buffer.h"
#include "Platform/Audio/Source.h"

namespace zav {

class NStream;
class Texture;
class VideoBufferImpl;
class sMovie;

class VideoBufferAbstract {
public:
    // The movie's sound: a pool of buffers that go back to the free queue once the source has
    // played them.
    struct AudioBlock {
        std::unordered_map<ALuint, std::unique_ptr<Audio::Buffer>> buffers;
        std::vector<Audio::Buffer*> all_buffers;
        std::vector<float> samples;
        std::deque<ALuint> free_buffer_ids;
        Audio::Source source;
        Audio::BufferFormat format = Audio::BufferFormat::MonoFloat;
        int32_t channels = 1;
        int32_t sample_rate = -1;
        // Seconds of sound gathered before the source starts.
        float lead_time = 0.2f;
    };

    VideoBufferAbstract();
    virtual ~VideoBufferAbstract();
    VideoBufferAbstract(const VideoBufferAbstract&) = delete;
    VideoBufferAbstract& operator=(const VideoBufferAbstract&) = delete;

    // Probe, unless ProbeAhead ran for this very stream and loop flag, then FinishOpen. False when
    // the movie cannot be played; the caller reports it.
    virtual bool openFromStream(std::shared_ptr<NStream> stream, bool loop);
    // Probe now, its result kept for the openFromStream that follows on the GL thread. Needs no GL
    // context: the loader thread runs it while frames go on.
    void ProbeAhead(std::shared_ptr<NStream> stream, bool loop);
    // Play resumes the source and Pause pauses it, once the sound has started: a paused movie
    // falls silent at once, and picture and sound go on together.
    virtual void Play();
    virtual void Pause();
    virtual void Stop() = 0;
    // True once a movie that does not loop has played to its end.
    virtual bool IsFinished() = 0;
    // One frame: advance by delta_ms while playing, upload what is due, feed the sound, draw.
    virtual void Draw(sMovie& state, double delta_ms) = 0;
    // Where the movie's clock stands, in milliseconds from its start.
    virtual double GetPositionMs() const { return 0.0; }
    // Moves the clock to ms from the start, as if played there, with the sound gathered so far
    // dropped. False for a back end that cannot: its movie stays where it is.
    virtual bool SeekMs(double /*ms*/) { return false; }

    // The stream's path; the undefined path after a failed check without one.
    const NFilepath& getFilepath() const;
    // The plane textures and the drawing for a picture of this size; false for a zero side.
    bool Init(CoreMath::Vector2i size);
    // Builds the movie program and draws it once where nothing shows (VideoBufferImpl::WarmUp), and
    // warms the frame's copy into the window, with a current context: what the first picture's
    // frame would otherwise pay. Needs the GL thread. True when it drew; false when that was done
    // before, or cannot be.
    static bool PrepareDrawing();
    // The largest picture side a movie may have: the context's texture limit, and 8192 at most.
    static int32_t MaxPictureSide();
    // The size a container declares, before any picture is decoded: the planes are made for it when
    // a picture may have it; a larger one makes nothing and the first picture decides. False for a
    // zero side.
    bool InitDeclared(CoreMath::Vector2i size);
    // Fits the planes to a decoded picture, remaking them when its size differs from the last. A
    // picture beyond MaxPictureSide is refused with one error naming the movie, which then ends.
    bool FitPicture(CoreMath::Vector2i size);
    // Ends the movie after an error about its pictures: the error is logged once, the sound stops
    // and the movie counts as finished from then on.
    void RefusePictures(const std::wstring& error);
    bool PicturesRefused() const { return _pictures_refused; }
    // Called with the new size whenever the planes are made for another picture size.
    void SetSizeListener(std::function<void(CoreMath::Vector2i)> listener) { _size_listener = std::move(listener); }
    // Copies the part of the plane the texture covers; plane_size.x is also the row stride in bytes.
    // A plane smaller than the texture is refused and the texture keeps its picture.
    static void update_byte_texture(Texture& texture, const uint8_t* plane, CoreMath::Vector2i plane_size);
    // Draws the planes with the record's transform, colour, blend mode, effects and chroma key.
    void RenderFrame(sMovie& state);
    // The source's gain is percent / 100.
    void SetVolume(float percent);
    // Mono or stereo float from channels.
    void UpdateAudioFormat();
    // Queues the first count values of samples on the source, reusing played buffers.
    void audio_queue_new_sample(int32_t count);

    Texture* GetTextureY() const { return _texture_y.get(); }
    Texture* GetTextureCb() const { return _texture_cb.get(); }
    Texture* GetTextureCr() const { return _texture_cr.get(); }
    AudioBlock& GetAudio() { return _audio; }
    bool IsAudioStarted() const { return _audio_started; }

    CoreMath::Vector2i _size{0, 0};
    PlayState _playState = PlayState::unknown;

protected:
    std::shared_ptr<NStream> _stream;
    bool _loop = false;
    std::shared_ptr<VideoBufferImpl> _impl;
    std::shared_ptr<Texture> _texture_y;
    std::shared_ptr<Texture> _texture_cb;
    std::shared_ptr<Texture> _texture_cr;
    AudioBlock _audio;
    bool _audio_started = false;
    bool _pictures_refused = false;
    std::function<void(CoreMath::Vector2i)> _size_listener;
    // The planes count in the memory budget as one entry per picture size: their textures stay out
    // of it, so the frames they take in do not count and uncount every time.
    std::wstring _memory_name;
    uint64_t _memory_counted = 0;
    void CountPlanes();
    void UncountPlanes();

    // Stops the source and drops the sound queued so far: every buffer is free again and the
    // sound has not started.
    void DropQueuedAudio();
    // The half of opening that needs no GL context: reads the container's headers and opens the
    // decoders. False when the movie cannot be played.
    virtual bool Probe(std::shared_ptr<NStream> /*stream*/, bool /*loop*/) { return false; }
    // The other half, on the GL thread after a probe that succeeded: the planes for the size found.
    virtual bool FinishOpen() { return true; }

private:
    // What ProbeAhead ran for, until an openFromStream uses it.
    const NStream* _probed_stream = nullptr;
    bool _probed_loop = false;
    bool _probe_succeeded = false;
};

}  // namespace zav
