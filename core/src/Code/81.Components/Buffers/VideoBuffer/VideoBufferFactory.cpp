#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferFactory.h"

#include <array>
#include <span>
#include <string_view>

#include "Code/81.Components/Buffers/VideoBuffer/ffmpeg/VideoBuffer_ffmpeg.h"
#include "Code/81.Components/Buffers/VideoBuffer/mpeg/VideoBuffer_mpeg.h"
#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"

namespace zav {

namespace {

bool ContainsAny(const std::wstring& text, std::span<const std::wstring_view> parts)
{
    for (std::wstring_view part : parts)
        if (text.find(part) != std::wstring::npos)
            return true;
    return false;
}

}  // namespace

void CreateVideoBuffer(std::unique_ptr<VideoBufferAbstract>& target, const NFilepath& path)
{
    static constexpr std::array<std::wstring_view, 1> ffmpeg_parts{L".webm"};
    static constexpr std::array<std::wstring_view, 1> theora_parts{L".ogv"};
    // Stored paths are lower case, so "Intro.WEBM" plays through FFmpeg too.
    const std::wstring& text = path.GetFilepathFromTop();
    if (ContainsAny(text, ffmpeg_parts))
        target = std::make_unique<VideoBuffer_ffmpeg>();
    else if (ContainsAny(text, theora_parts))
        target = std::make_unique<VideoBuffer_theora>();
    else
        target = std::make_unique<VideoBuffer_mpeg>();
}

}  // namespace zav
