#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"

#include <utility>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"

namespace zav {

VideoBuffer_theora::VideoBuffer_theora() = default;

VideoBuffer_theora::~VideoBuffer_theora() = default;

bool VideoBuffer_theora::openFromStream(std::shared_ptr<NStream> stream, bool loop)
{
    _stream = std::move(stream);
    _loop = loop;
    ZAV_LOG_ERROR(L"{}: Ogg Theora movies do not play yet", _stream ? _stream->GetFilepath().GetFilepathFromTop() : L"");
    return false;
}

void VideoBuffer_theora::Play() { _playState = PlayState::playing; }

void VideoBuffer_theora::Pause() { _playState = PlayState::paused; }

void VideoBuffer_theora::Stop() { _playState = PlayState::stopped; }

bool VideoBuffer_theora::IsFinished() { return false; }

void VideoBuffer_theora::Draw(sMovie& /*state*/, double /*delta_ms*/) {}

}  // namespace zav
