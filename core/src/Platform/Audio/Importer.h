// Decodes one whole encoded audio file, read in place from memory, into interleaved samples a buffer
// takes as they are. Each file format has its decoder, chosen by name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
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

    // Decodes the whole file; the bytes are only read during the call. False, with the reason in
    // error(), for data the decoder cannot read or that ends before the samples it declares.
    virtual bool openData(std::span<const char> data) = 0;
    // Why the last openData failed.
    const std::string& error() const { return _error; }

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
    // Always false, for returning from openData.
    bool fail(std::string reason);

private:
    int32_t _channels = 0;
    int32_t _bits = 0;
    int32_t _frequency = 0;
    std::vector<char> _data;
    std::string _error;
};

}  // namespace zav::Audio
