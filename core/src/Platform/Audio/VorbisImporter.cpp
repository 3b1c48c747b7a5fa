#include "Platform/Audio/VorbisImporter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

namespace zav::Audio {

namespace {

// A read-only file over bytes in memory, for the decoder's callbacks.
struct OggMemoryFile {
    std::span<const char> bytes;
    std::size_t position = 0;
};

std::size_t ReadOgg(void* destination, std::size_t size, std::size_t count, void* source)
{
    auto* file = static_cast<OggMemoryFile*>(source);
    if (size == 0)
        return 0;
    const std::size_t items = std::min(count, (file->bytes.size() - file->position) / size);
    std::memcpy(destination, file->bytes.data() + file->position, items * size);
    file->position += items * size;
    return items;
}

int SeekOgg(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<OggMemoryFile*>(source);
    const auto size = static_cast<ogg_int64_t>(file->bytes.size());
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(file->position);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    if (offset < -base || offset > size - base)
        return -1;
    file->position = static_cast<std::size_t>(base + offset);
    return 0;
}

long TellOgg(void* source) { return static_cast<long>(static_cast<OggMemoryFile*>(source)->position); }

std::string VorbisErrorName(int error)
{
    switch (error) {
        case OV_EREAD: return "read error";
        case OV_EFAULT: return "internal decoder fault";
        case OV_EIMPL: return "a Vorbis feature that is not supported";
        case OV_EINVAL: return "invalid call";
        case OV_ENOTVORBIS: return "no Vorbis stream";
        case OV_EBADHEADER: return "invalid Vorbis header";
        case OV_EVERSION: return "unsupported Vorbis version";
        case OV_ENOTAUDIO: return "not an audio packet";
        case OV_EBADPACKET: return "invalid packet";
        case OV_EBADLINK: return "damaged link between streams";
        case OV_ENOSEEK: return "not seekable";
        case OV_HOLE: return "pages missing";
        default: return "Vorbis error " + std::to_string(error);
    }
}

// The decoder says only that a header is invalid: its three headers are read here one by one to name
// the one it stopped at. Empty when they all read, or when the file's pages cannot be walked.
std::optional<std::string> BadVorbisHeader(std::span<const char> data)
{
    static constexpr const char* kHeaders[] = {"identification", "comment", "setup"};
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streaming = false;
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_comment comment;
    vorbis_comment_init(&comment);

    std::optional<std::string> bad;
    std::size_t fed = 0;
    int headers = 0;
    while (headers < 3 && !bad) {
        ogg_page page;
        const int got = ogg_sync_pageout(&sync, &page);
        if (got == 0) {
            if (fed == data.size())
                break;
            const std::size_t n = std::min<std::size_t>(data.size() - fed, 4096);
            char* buffer = ogg_sync_buffer(&sync, static_cast<long>(n));
            if (!buffer)
                break;
            std::memcpy(buffer, data.data() + fed, n);
            ogg_sync_wrote(&sync, static_cast<long>(n));
            fed += n;
            continue;
        }
        if (got < 0)
            continue;
        if (!streaming) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streaming = true;
        }
        // A page of another stream is no header of this one.
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue;
        ogg_packet packet;
        while (headers < 3 && !bad && ogg_stream_packetout(&stream, &packet) == 1) {
            if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0)
                bad = std::string("invalid ") + kHeaders[headers] + " header";
            else
                ++headers;
        }
    }
    if (streaming)
        ogg_stream_clear(&stream);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_sync_clear(&sync);
    return bad;
}

// Whether the page's stored checksum is the one libogg computes for it. libogg writes the checksum it
// computes into the header it is given: a copy of the header keeps the file's.
bool PageChecksumMatches(const unsigned char* page, std::size_t headerSize, std::size_t pageSize)
{
    std::array<unsigned char, 27 + 255> header{};
    std::memcpy(header.data(), page, headerSize);
    ogg_page copy{header.data(), static_cast<long>(headerSize), const_cast<unsigned char*>(page + headerSize),
                  static_cast<long>(pageSize - headerSize)};
    ogg_page_checksum_set(&copy);
    return std::memcmp(header.data() + 22, page + 22, 4) == 0;
}

// The decoder stops without a word where a file cut short ends, and skips a page whose checksum is
// wrong (the sound would play with a gap, or shorter): the pages are walked to see that each is whole
// and sound and that the last one ends the stream. Empty when they are, or when the pages cannot be
// walked (the decoder then gives its reason).
std::optional<std::string> OggPageFault(std::span<const char> data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    std::size_t at = 0;
    for (;;) {
        if (std::memcmp(bytes + at, "OggS", std::min<std::size_t>(4, size - at)) != 0)
            return std::nullopt;
        if (at + 27 > size)
            return "the file ends inside a page";
        const std::size_t segments = bytes[at + 26];
        if (at + 27 + segments > size)
            return "the file ends inside a page";
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        const std::size_t next = at + 27 + segments + body;
        if (next > size)
            return "the file ends inside a page";
        if (!PageChecksumMatches(bytes + at, 27 + segments, next - at))
            return "the page at byte " + std::to_string(at) + " is damaged: its checksum does not match";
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
    if (data.size() > static_cast<std::size_t>(LONG_MAX))
        return fail("the file is too large");
    if (std::optional<std::string> fault = OggPageFault(data))
        return fail(std::move(*fault));
    OggMemoryFile file{data};
    const ov_callbacks callbacks{&ReadOgg, &SeekOgg, nullptr, &TellOgg};
    OggVorbis_File decoder;
    if (const int error = ov_open_callbacks(&file, &decoder, nullptr, 0, callbacks); error != 0) {
        if (error == OV_EBADHEADER)
            return fail(BadVorbisHeader(data).value_or(VorbisErrorName(error)));
        return fail(VorbisErrorName(error));
    }
    const std::unique_ptr<OggVorbis_File, decltype(&ov_clear)> owned(&decoder, &ov_clear);
    const vorbis_info* info = ov_info(&decoder, -1);
    if (!info || info->channels <= 0 || info->rate <= 0 || info->rate > INT_MAX)
        return fail("no channels or no sample rate");
    const int channels = info->channels;
    const long rate = info->rate;
    // The last page's position: how long the stream says it is.
    const ogg_int64_t declared = ov_pcm_total(&decoder, -1);

    std::vector<char> samples;
    std::vector<char> chunk(4096 * sizeof(short) * static_cast<std::size_t>(channels));
    int section = 0;
    for (;;) {
        const long got = ov_read(&decoder, chunk.data(), static_cast<int>(chunk.size()), 0, 2, 1, &section);
        if (got == 0)
            break;
        // A damaged packet, or a page missing: what was decoded so far is reported below.
        if (got < 0)
            break;
        // A chained stream may change its channels or rate: one buffer holds one format.
        const vorbis_info* now = ov_info(&decoder, section);
        if (!now || now->channels != channels || now->rate != rate)
            return fail("the stream changes its channels or sample rate");
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got);
    }
    const auto frames = static_cast<ogg_int64_t>(samples.size() / (sizeof(short) * static_cast<std::size_t>(channels)));
    if (declared > 0 && frames < declared)
        return fail("damaged audio data: " + std::to_string(frames) + " of " + std::to_string(declared)
                    + " frames decoded");
    if (frames == 0)
        return fail("no audio frames");
    setDecoded(channels, 16, static_cast<int32_t>(rate), std::move(samples));
    return true;
}

}  // namespace zav::Audio
