// The back end for MPEG-1 program streams (MPEG-1 video, MP2 sound). It does not play yet: opening logs that the format does not
// play and fails, and every other operation only keeps the play state.
#pragma once

#include <memory>

#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"

namespace zav {

class VideoBuffer_mpeg : public VideoBufferAbstract {
public:
    VideoBuffer_mpeg();
    ~VideoBuffer_mpeg() override;

    bool openFromStream(std::shared_ptr<NStream> stream, bool loop) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsFinished() override;
    void Draw(sMovie& state, double delta_ms) override;
};

}  // namespace zav
