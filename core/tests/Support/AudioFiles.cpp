/*
 * Makes encoded audio in memory through libsndfile, reads audio files back as float samples, and
 * recalculates the page checksums of Ogg data. A tone is computed as interleaved floats and passed
 * to the float form of SampleBytes; both forms end in WriteFile, which gives libsndfile a set of
 * callbacks over one growing buffer. Failure shows as an empty string when writing and as an
 * untouched default result when a file can't be opened for reading.
 */
#include "Support/AudioFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <sndfile.h>

namespace zav::Testing {

namespace {

// A growing file in memory for libsndfile's virtual I/O.
struct MemoryOut {
    std::string bytes;
    // May lie beyond the end after a seek; the next write then fills the gap with zero bytes.
    sf_count_t position = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryOut*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* out = static_cast<MemoryOut*>(user);
    // With 100 bytes held, SEEK_END and an offset of -4 lead to 96. A whence that is neither
    // SEEK_CUR nor SEEK_END counts from the start.
    const sf_count_t base = whence == SEEK_CUR ? out->position
                            : whence == SEEK_END ? static_cast<sf_count_t>(out->bytes.size())
                                                 : 0;
    out->position = std::max<sf_count_t>(base + offset, 0);
    return out->position;
}

sf_count_t Read(void* destination, sf_count_t count, void* user)
{
    auto* out = static_cast<MemoryOut*>(user);
    const auto size = static_cast<sf_count_t>(out->bytes.size());
    // The inner max keeps the upper bound from going below zero when the position is past the end,
    // which std::clamp does not allow. With 100 bytes, position 90 and a count of 20, n is 10.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(size - out->position, 0));
    std::memcpy(destination, out->bytes.data() + out->position, static_cast<std::size_t>(n));
    out->position += n;
    return n;
}

sf_count_t Write(const void* source, sf_count_t count, void* user)
{
    auto* out = static_cast<MemoryOut*>(user);
    const auto end = static_cast<std::size_t>(out->position + count);
    // Grows but never shrinks: libsndfile may go back to rewrite a header, and the audio after it
    // must stay.
    if (out->bytes.size() < end)
        out->bytes.resize(end);
    std::memcpy(out->bytes.data() + out->position, source, static_cast<std::size_t>(count));
    out->position += count;
    return count;
}

sf_count_t Tell(void* user) { return static_cast<MemoryOut*>(user)->position; }

template <typename Sample, typename WriteFn>
std::string WriteFile(int format, int channels, int rate, const std::vector<Sample>& samples, WriteFn write)
{
    // Must outlive the open file, since closing it can still write through the callbacks.
    MemoryOut out;
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!file)
        return {};
    // Whole frames only: 7 stereo samples give 3 frames and the last sample is left out.
    const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    const bool written = write(file, samples.data(), frames) == frames;
    // Closed before the bytes are taken, because encoders flush their last data and headers are
    // completed here.
    sf_close(file);
    return written ? out.bytes : std::string();
}

}  // namespace

namespace AudioFormat {
int Wav16() { return SF_FORMAT_WAV | SF_FORMAT_PCM_16; }
int WavU8() { return SF_FORMAT_WAV | SF_FORMAT_PCM_U8; }
int WavFloat() { return SF_FORMAT_WAV | SF_FORMAT_FLOAT; }
int Flac16() { return SF_FORMAT_FLAC | SF_FORMAT_PCM_16; }
int OggVorbis() { return SF_FORMAT_OGG | SF_FORMAT_VORBIS; }
int Mp3() { return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; }
}  // namespace AudioFormat

std::string ToneBytes(const Tone& tone)
{
    // Rounded, so a product that falls just below a whole number doesn't lose a frame.
    const auto frames = static_cast<std::size_t>(std::lround(tone.seconds * tone.rate));
    std::vector<float> samples(frames * static_cast<std::size_t>(tone.channels));
    for (std::size_t i = 0; i < frames; ++i) {
        // Worked out from the index rather than summed, so rounding errors don't build up over a
        // long tone.
        const double t = static_cast<double>(i) / tone.rate;
        const auto value = static_cast<float>(tone.level * std::sin(2.0 * std::numbers::pi * tone.hz * t));
        for (int c = 0; c < tone.channels; ++c)
            samples[i * static_cast<std::size_t>(tone.channels) + static_cast<std::size_t>(c)] = value;
    }
    return SampleBytes(tone.format, tone.channels, tone.rate, samples);
}

std::string SampleBytes(int format, int channels, int rate, const std::vector<int16_t>& samples)
{
    return WriteFile(format, channels, rate, samples, sf_writef_short);
}

std::string SampleBytes(int format, int channels, int rate, const std::vector<float>& samples)
{
    // Floats from -1 to 1 cover the full range, which libsndfile scales for integer formats.
    return WriteFile(format, channels, rate, samples, sf_writef_float);
}

ReadAudio ReadAudioFile(const std::string& path)
{
    ReadAudio result;
    // Zeroed because libsndfile expects the format field to be 0 when it opens a file with its own
    // header for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return result;
    result.channels = info.channels;
    result.rate = info.samplerate;
    std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_float(file, chunk.data(), 4096);
        if (frames <= 0)
            break;
        // The count is in frames, so it is multiplied by the channels to get samples; the last
        // chunk is usually shorter than the buffer.
        result.samples.insert(result.samples.end(), chunk.begin(), chunk.begin() + frames * info.channels);
    }
    sf_close(file);
    return result;
}

namespace {

// Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, no reflection, over the page with its
// checksum field zeroed.
std::uint32_t OggCrc(const std::string& page)
{
    // Starts at 0 and has no final inversion, unlike the CRC-32 used by zip.
    std::uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

}  // namespace

// Lets a test alter bytes inside pages and still have the checksums match. It stops at the first
// place without a full page header and leaves the rest as it was.
std::string ResealedOgg(std::string ogg)
{
    size_t at = 0;
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<unsigned char>(ogg[at + 26]);
        // The body length is the sum of the segment table: entries 255, 255 and 10 make 520 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
            body += static_cast<unsigned char>(ogg[at + 27 + i]);
        const size_t header = 27 + segments;
        // A page cut short keeps its old checksum.
        if (at + header + body > ogg.size())
            break;
        // Cleared first, since the checksum is taken with its own four bytes at zero.
        ogg.replace(at + 22, 4, 4, '\0');
        const std::uint32_t crc = OggCrc(ogg.substr(at, header + body));
        // Stored lowest byte first: 0x12345678 becomes 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            ogg[at + 22 + static_cast<size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xff);
        at += header + body;
    }
    return ogg;
}

}  // namespace zav::Testing
