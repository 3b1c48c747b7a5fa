// Decodes one whole encoded audio file, read in place from memory, into interleaved samples a buffer
// takes as they are. Each file format has its decoder, chosen by name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/Audio/Buffer.h"

namespace zav::Audio {

class Importer {
public:
    virtual ~Importer() = default;

    // The decoder of "VorbisAudioImporter", "WavAudioImporter", "FlacAudioImporter" or
    // "Mp3AudioImporter"; null for any other name.
    static std::unique_ptr<Importer> create(std::string_view name);

    // Decodes the whole file; the bytes are only read during the call. False for data the decoder
    // cannot read.
    virtual bool openData(std::span<const char> data) = 0;

    // After a successful open.
    int32_t channelCount() const { return _channels; }
    int32_t frequency() const { return _frequency; }
    // None for a channel count other than mono or stereo.
    std::optional<BufferFormat> format() const;
    // Moves the decoded bytes out.
    std::vector<char> data() { return std::move(_data); }

protected:
    // bits: 8 (unsigned), 16 (signed) or 32 (float).
    void setDecoded(int32_t channels, int32_t bits, int32_t frequency, std::vector<char> data);

private:
    int32_t _channels = 0;
    int32_t _bits = 0;
    int32_t _frequency = 0;
    std::vector<char> _data;
};

}  // namespace zav::Audio
