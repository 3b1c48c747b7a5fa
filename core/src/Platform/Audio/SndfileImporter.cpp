#include "Platform/Audio/SndfileImporter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <sndfile.h>

namespace zav::Audio {

namespace {

// A read-only file over bytes in memory.
struct MemoryFile {
    std::span<const char> bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = size;
    file->position = std::clamp<sf_count_t>(base + offset, 0, size);
    return file->position;
}

sf_count_t Read(void* destination, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - file->position);
    std::memcpy(destination, file->bytes.data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Reads every frame, chunk by chunk: the frame count of compressed files is only an estimate.
template <typename Sample, typename ReadFrames>
std::vector<char> ReadAll(SNDFILE* sound, int channels, ReadFrames readFrames)
{
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<Sample> samples;
    std::vector<Sample> chunk(static_cast<std::size_t>(kChunkFrames * channels));
    for (;;) {
        const sf_count_t frames = readFrames(sound, chunk.data(), kChunkFrames);
        if (frames <= 0)
            break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + frames * channels);
    }
    const char* first = reinterpret_cast<const char*>(samples.data());
    return std::vector<char>(first, first + samples.size() * sizeof(Sample));
}

}  // namespace

bool SndfileImporter::openData(std::span<const char> data)
{
    MemoryFile file{data};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, decltype(&sf_close)> sound(sf_open_virtual(&io, SFM_READ, &info, &file),
                                                             &sf_close);
    if (!sound || info.channels <= 0 || info.samplerate <= 0)
        return false;

    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT) {
        setDecoded(info.channels, 32, info.samplerate, ReadAll<float>(sound.get(), info.channels, sf_readf_float));
    } else if (subtype == SF_FORMAT_PCM_U8) {
        // libsndfile widens 8-bit samples to (value - 128) << 8; that is undone exactly.
        std::vector<char> wide = ReadAll<short>(sound.get(), info.channels, sf_readf_short);
        std::vector<char> narrow(wide.size() / sizeof(short));
        for (std::size_t i = 0; i < narrow.size(); ++i) {
            short sample = 0;
            std::memcpy(&sample, wide.data() + i * sizeof(short), sizeof(short));
            narrow[i] = static_cast<char>(static_cast<uint8_t>((sample >> 8) + 128));
        }
        setDecoded(info.channels, 8, info.samplerate, std::move(narrow));
    } else {
        setDecoded(info.channels, 16, info.samplerate, ReadAll<short>(sound.get(), info.channels, sf_readf_short));
    }
    return true;
}

}  // namespace zav::Audio
