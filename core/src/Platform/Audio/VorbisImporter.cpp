#include "Platform/Audio/VorbisImporter.h"

#include <climits>
#include <cstdlib>
#include <memory>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace zav::Audio {

bool VorbisImporter::openData(std::span<const char> data)
{
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    int channels = 0;
    int rate = 0;
    short* samples = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(data.data()),
                                                static_cast<int>(data.size()), &channels, &rate, &samples);
    const std::unique_ptr<short, decltype(&std::free)> owned(samples, &std::free);
    if (frames < 0 || !samples || channels <= 0 || rate <= 0)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * sizeof(short);
    const char* first = reinterpret_cast<const char*>(samples);
    setDecoded(channels, 16, rate, std::vector<char>(first, first + bytes));
    return true;
}

}  // namespace zav::Audio
