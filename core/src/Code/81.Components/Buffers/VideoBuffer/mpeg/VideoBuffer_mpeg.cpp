#include "Code/81.Components/Buffers/VideoBuffer/mpeg/VideoBuffer_mpeg.h"

#include <utility>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"

namespace zav {

VideoBuffer_mpeg::VideoBuffer_mpeg() = default;

VideoBuffer_mpeg::~VideoBuffer_mpeg() = default;

bool VideoBuffer_mpeg::openFromStream(std::shared_ptr<NStream> stream, bool loop)
{
    _stream = std::move(stream);
    _loop = loop;
    ZAV_LOG_ERROR(L"{}: MPEG-1 movies do not play yet", _stream ? _stream->GetFilepath().GetFilepathFromTop() : L"");
    return false;
}

void VideoBuffer_mpeg::Play() { _playState = PlayState::playing; }

void VideoBuffer_mpeg::Pause() { _playState = PlayState::paused; }

void VideoBuffer_mpeg::Stop() { _playState = PlayState::stopped; }

bool VideoBuffer_mpeg::IsFinished() { return false; }

void VideoBuffer_mpeg::Draw(sMovie& /*state*/, double /*delta_ms*/) {}

}  // namespace zav
