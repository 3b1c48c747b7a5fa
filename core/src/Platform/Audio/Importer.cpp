#include "Platform/Audio/Importer.h"

#include "Platform/Audio/SndfileImporter.h"
#include "Platform/Audio/VorbisImporter.h"

namespace zav::Audio {

std::unique_ptr<Importer> Importer::create(std::string_view name)
{
    if (name == "VorbisAudioImporter")
        return std::make_unique<VorbisImporter>();
    if (name == "WavAudioImporter" || name == "FlacAudioImporter" || name == "Mp3AudioImporter")
        return std::make_unique<SndfileImporter>();
    return nullptr;
}

std::optional<BufferFormat> Importer::format() const
{
    const bool mono = _channels == 1;
    if (!mono && _channels != 2)
        return std::nullopt;
    switch (_bits) {
        case 8: return mono ? BufferFormat::Mono8 : BufferFormat::Stereo8;
        case 16: return mono ? BufferFormat::Mono16 : BufferFormat::Stereo16;
        case 32: return mono ? BufferFormat::MonoFloat : BufferFormat::StereoFloat;
        default: return std::nullopt;
    }
}

void Importer::setDecoded(int32_t channels, int32_t bits, int32_t frequency, std::vector<char> data)
{
    _channels = channels;
    _bits = bits;
    _frequency = frequency;
    _data = std::move(data);
    _error.clear();
}

bool Importer::fail(std::string reason)
{
    _error = std::move(reason);
    return false;
}

}  // namespace zav::Audio
