#include "Platform/Audio/VorbisImporter.h"

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace zav::Audio {

namespace {

// stb_vorbis allocates only from this block, so a file whose setup fails halfway leaves nothing
// behind: its own failure paths free not all they took. It grows while the decoder asks for more.
constexpr std::size_t kFirstArenaBytes = 256 * 1024;
constexpr std::size_t kMaxArenaBytes = 64 * 1024 * 1024;

std::string ErrorName(int error)
{
    switch (error) {
        case VORBIS_need_more_data: return "more data needed";
        case VORBIS_invalid_api_mixing: return "invalid call";
        case VORBIS_outofmem: return "out of memory";
        case VORBIS_feature_not_supported: return "floor 0 is not supported";
        case VORBIS_too_many_channels: return "too many channels";
        case VORBIS_file_open_failure: return "file open failure";
        case VORBIS_seek_without_length: return "seek without length";
        case VORBIS_unexpected_eof: return "unexpected end of file";
        case VORBIS_seek_invalid: return "invalid seek";
        case VORBIS_invalid_setup: return "invalid setup header";
        case VORBIS_invalid_stream: return "invalid stream";
        case VORBIS_missing_capture_pattern: return "no Ogg page";
        case VORBIS_invalid_stream_structure_version: return "invalid stream structure version";
        case VORBIS_continued_packet_flag_invalid: return "invalid continued-packet flag";
        case VORBIS_incorrect_stream_serial_number: return "incorrect stream serial number";
        case VORBIS_invalid_first_page: return "invalid first page";
        case VORBIS_bad_packet_type: return "bad packet type";
        case VORBIS_cant_find_last_page: return "last page not found";
        case VORBIS_seek_failed: return "seek failed";
        case VORBIS_ogg_skeleton_not_supported: return "Ogg Skeleton is not supported";
        default: return "Vorbis error " + std::to_string(error);
    }
}

// The decoder stops without a word where a file cut short ends: the pages are walked to see that the
// last one is whole and ends the stream. Empty when it does, or when the pages cannot be walked.
std::optional<std::string> EndShortage(std::span<const char> data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    std::size_t at = 0;
    for (;;) {
        if (at + 27 > size || std::memcmp(bytes + at, "OggS", 4) != 0)
            return std::nullopt;
        const std::size_t segments = bytes[at + 26];
        if (at + 27 + segments > size)
            return "the file ends inside a page";
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        const std::size_t next = at + 27 + segments + body;
        if (next > size)
            return "the file ends inside a page";
        if (next == size)
            return (bytes[at + 5] & 0x04) ? std::nullopt : std::optional<std::string>("the file ends before its last page");
        at = next;
    }
}

}  // namespace

bool VorbisImporter::openData(std::span<const char> data)
{
    if (data.empty())
        return fail("no data");
    if (data.size() > static_cast<std::size_t>(INT_MAX))
        return fail("the file is too large");
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const int length = static_cast<int>(data.size());
    std::unique_ptr<char[]> arena;
    stb_vorbis* decoder = nullptr;
    for (std::size_t size = kFirstArenaBytes;; size *= 2) {
        arena = std::make_unique<char[]>(size);
        const stb_vorbis_alloc alloc{arena.get(), static_cast<int>(size)};
        int error = 0;
        decoder = stb_vorbis_open_memory(bytes, length, &error, &alloc);
        if (decoder)
            break;
        if (error != VORBIS_outofmem || size >= kMaxArenaBytes)
            return fail(ErrorName(error));
    }
    // Closing frees nothing the arena does not hold; it is called for form's sake.
    const std::unique_ptr<stb_vorbis, decltype(&stb_vorbis_close)> owned(decoder, &stb_vorbis_close);
    const stb_vorbis_info info = stb_vorbis_get_info(decoder);
    if (info.channels <= 0 || info.sample_rate == 0 || info.sample_rate > static_cast<unsigned int>(INT_MAX))
        return fail("no channels or no sample rate");
    if (std::optional<std::string> shortage = EndShortage(data))
        return fail(std::move(*shortage));
    const unsigned int declared = stb_vorbis_stream_length_in_samples(decoder);

    std::vector<short> samples;
    std::vector<short> chunk(static_cast<std::size_t>(4096 * info.channels));
    std::size_t frames = 0;
    for (;;) {
        const int got = stb_vorbis_get_samples_short_interleaved(decoder, info.channels, chunk.data(),
                                                                  static_cast<int>(chunk.size()));
        if (got <= 0)
            break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
        frames += static_cast<std::size_t>(got);
    }
    // The decoder stops at the first packet it cannot read; the last page says how long the stream is.
    if (declared != 0 && declared != 0xffffffffu && frames < declared)
        return fail("damaged audio data: " + std::to_string(frames) + " of " + std::to_string(declared)
                    + " frames decoded");
    if (frames == 0)
        return fail("no audio frames");
    const char* first = reinterpret_cast<const char*>(samples.data());
    setDecoded(info.channels, 16, static_cast<int32_t>(info.sample_rate),
               std::vector<char>(first, first + samples.size() * sizeof(short)));
    return true;
}

}  // namespace zav::Audio
