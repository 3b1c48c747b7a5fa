#include "Code/81.Components/Buffers/VideoBuffer/theora/OggDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

namespace zav {

namespace {

constexpr long kFeedBytes = 4096;

// Crops the three planes into luma, then first and then second chroma plane.
std::unique_ptr<uint8_t[]> ToPlanar(const th_img_plane* planes, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                    int first_chroma, int second_chroma)
{
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 2]);
    if (!out)
        return out;
    uint8_t* to = out.get();
    const auto copy = [&to](const th_img_plane& plane, uint32_t px, uint32_t py, uint32_t w, uint32_t h) {
        for (uint32_t row = 0; row < h; ++row) {
            std::memcpy(to, plane.data + static_cast<ptrdiff_t>(py + row) * plane.stride + px, w);
            to += w;
        }
    };
    copy(planes[0], x & ~1u, y & ~1u, width, height);
    copy(planes[first_chroma], x / 2, y / 2, width / 2, height / 2);
    copy(planes[second_chroma], x / 2, y / 2, width / 2, height / 2);
    return out;
}

// Video-range BT.601, each chroma sample serving a 2 x 2 block.
std::unique_ptr<uint8_t[]> ToRgb(const th_img_plane* planes, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 int bytes_per_pixel)
{
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 4]);
    if (!out)
        return out;
    const auto clamp = [](float v) { return static_cast<uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
    const uint32_t lx = x & ~1u, ly = y & ~1u, cx = x / 2, cy = y / 2;
    uint8_t* to = out.get();
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* luma = planes[0].data + static_cast<ptrdiff_t>(ly + row) * planes[0].stride + lx;
        const uint8_t* cb = planes[1].data + static_cast<ptrdiff_t>(cy + row / 2) * planes[1].stride + cx;
        const uint8_t* cr = planes[2].data + static_cast<ptrdiff_t>(cy + row / 2) * planes[2].stride + cx;
        for (uint32_t col = 0; col < width; ++col) {
            const float yv = (luma[col] - 16) / 219.0f;
            const float u = (cb[col / 2] - 128) / 224.0f;
            const float v = (cr[col / 2] - 128) / 224.0f;
            to[0] = clamp(yv + 1.402f * v);
            to[1] = clamp(yv - 0.34413627f * u - 0.71413624f * v);
            to[2] = clamp(yv + 1.772f * u);
            if (bytes_per_pixel == 4)
                to[3] = 255;
            to += bytes_per_pixel;
        }
    }
    return out;
}

std::unique_ptr<uint8_t[]> ConvertYV12(const th_ycbcr_buffer planes, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return ToPlanar(planes, x, y, w, h, 2, 1);
}

std::unique_ptr<uint8_t[]> ConvertIYUV(const th_ycbcr_buffer planes, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return ToPlanar(planes, x, y, w, h, 1, 2);
}

std::unique_ptr<uint8_t[]> ConvertRGB(const th_ycbcr_buffer planes, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return ToRgb(planes, x, y, w, h, 3);
}

std::unique_ptr<uint8_t[]> ConvertRGBA(const th_ycbcr_buffer planes, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return ToRgb(planes, x, y, w, h, 4);
}

constexpr OggConverter kConverters[] = {ConvertYV12, ConvertIYUV, ConvertRGB, ConvertRGBA};

// Reads up to 4096 bytes into the sync state: 1 when some came, 0 at the end of the input (or on a
// read error), -1 when libogg fails.
int Feed(OggReader* reader, ogg_sync_state& sync)
{
    char* buffer = ogg_sync_buffer(&sync, kFeedBytes);
    if (buffer == nullptr)
        return -1;
    const int64_t got = reader->read(reader, buffer, kFeedBytes);
    if (got <= 0)
        return 0;
    return ogg_sync_wrote(&sync, static_cast<long>(got)) == 0 ? 1 : -1;
}

// Everything the thread holds, released on every way out.
struct Session {
    ogg_sync_state sync;
    vorbis_info audio_info;
    vorbis_comment audio_comment;
    th_info video_info;
    th_comment video_comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* theora = nullptr;
    ogg_stream_state video_stream;
    ogg_stream_state audio_stream;
    bool has_video = false;
    bool has_audio = false;
    int video_headers = 0;
    int audio_headers = 0;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool dsp_ready = false;
    bool block_ready = false;

    Session()
    {
        ogg_sync_init(&sync);
        vorbis_info_init(&audio_info);
        vorbis_comment_init(&audio_comment);
        th_info_init(&video_info);
        th_comment_init(&video_comment);
    }
    ~Session()
    {
        if (theora != nullptr)
            th_decode_free(theora);
        th_setup_free(setup);
        if (block_ready)
            vorbis_block_clear(&block);
        if (dsp_ready)
            vorbis_dsp_clear(&dsp);
        if (has_video)
            ogg_stream_clear(&video_stream);
        if (has_audio)
            ogg_stream_clear(&audio_stream);
        th_comment_clear(&video_comment);
        th_info_clear(&video_info);
        vorbis_comment_clear(&audio_comment);
        vorbis_info_clear(&audio_info);
        ogg_sync_clear(&sync);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void PageIn(ogg_page& page)
    {
        if (has_video)
            ogg_stream_pagein(&video_stream, &page);
        if (has_audio)
            ogg_stream_pagein(&audio_stream, &page);
    }
};

// Finds the streams from the pages that begin them; false when the input ends first.
bool Discover(OggDecoder* decoder, Session& s)
{
    ogg_page page;
    ogg_packet packet;
    while (!decoder->halt) {
        if (Feed(decoder->reader, s.sync) != 1)
            return false;
        while (ogg_sync_pageout(&s.sync, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                s.PageIn(page);
                return true;
            }
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            if (ogg_stream_packetout(&probe, &packet) == 1) {
                if (!s.has_video && th_decode_headerin(&s.video_info, &s.video_comment, &s.setup, &packet) >= 0) {
                    s.video_stream = probe;
                    s.has_video = true;
                    s.video_headers = 1;
                    continue;
                }
                if (!s.has_audio && vorbis_synthesis_headerin(&s.audio_info, &s.audio_comment, &packet) == 0) {
                    s.audio_stream = probe;
                    s.has_audio = true;
                    s.audio_headers = 1;
                    continue;
                }
            }
            ogg_stream_clear(&probe);
        }
    }
    return false;
}

// Reads the second and third header of each stream. A Theora answer of 0 (a picture before the
// headers are done) or below (a damaged header) ends the thread, so a bad setup never reaches the
// decoder's allocation.
bool ReadHeaders(OggDecoder* decoder, Session& s)
{
    ogg_packet packet;
    ogg_page page;
    while ((s.has_video && s.video_headers < 3) || (s.has_audio && s.audio_headers < 3)) {
        if (decoder->halt)
            return false;
        while (s.has_video && s.video_headers < 3) {
            const int got = ogg_stream_packetout(&s.video_stream, &packet);
            if (got == 0)
                break;
            if (got < 0)
                continue;
            if (th_decode_headerin(&s.video_info, &s.video_comment, &s.setup, &packet) <= 0)
                return false;
            ++s.video_headers;
        }
        while (s.has_audio && s.audio_headers < 3) {
            const int got = ogg_stream_packetout(&s.audio_stream, &packet);
            if (got == 0)
                break;
            if (got < 0)
                continue;
            if (vorbis_synthesis_headerin(&s.audio_info, &s.audio_comment, &packet) != 0)
                return false;
            ++s.audio_headers;
        }
        if ((s.has_video && s.video_headers < 3) || (s.has_audio && s.audio_headers < 3)) {
            if (ogg_sync_pageout(&s.sync, &page) > 0)
                s.PageIn(page);
            else if (Feed(decoder->reader, s.sync) != 1)
                return false;
        }
    }
    return true;
}

// A picture of max_side at the largest offset a header can give, rounded up to whole macroblocks.
uint32_t LargestFrameSide(uint32_t max_side)
{
    return (max_side + 255u + 15u) & ~15u;
}

bool SetUpVideo(OggDecoder* decoder, Session& s)
{
    const th_info& info = s.video_info;
    const uint32_t frame_limit = LargestFrameSide(decoder->max_side);
    if (info.pic_width > decoder->max_side || info.pic_height > decoder->max_side || info.frame_width > frame_limit ||
        info.frame_height > frame_limit || info.pic_x + info.pic_width > info.frame_width ||
        info.pic_y + info.pic_height > info.frame_height) {
        std::lock_guard<std::mutex> guard(decoder->lock);
        decoder->size_refused = 1;
        decoder->refused_size = {info.pic_width, info.pic_height, info.frame_width, info.frame_height};
        return false;
    }
    if (info.colorspace != TH_CS_UNSPECIFIED && info.colorspace != TH_CS_ITU_REC_470M && info.colorspace != TH_CS_ITU_REC_470BG)
        return false;
    if (info.pixel_fmt != TH_PF_420)
        return false;
    s.theora = th_decode_alloc(&info, s.setup);
    if (s.theora == nullptr)
        return false;
    int level = 0;
    th_decode_ctl(s.theora, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
    th_setup_free(s.setup);
    s.setup = nullptr;
    return true;
}

bool SetUpAudio(Session& s)
{
    if (vorbis_synthesis_init(&s.dsp, &s.audio_info) != 0)
        return false;
    s.dsp_ready = true;
    if (vorbis_block_init(&s.dsp, &s.block) != 0)
        return false;
    s.block_ready = true;
    return true;
}

void Append(OggDecoder* decoder, OggVideoFrame* frame)
{
    std::lock_guard<std::mutex> guard(decoder->lock);
    if (decoder->video_tail != nullptr)
        decoder->video_tail->next = frame;
    else
        decoder->video_head = frame;
    decoder->video_tail = frame;
    ++decoder->video_count;
}

void Append(OggDecoder* decoder, OggAudioPacket* packet)
{
    std::lock_guard<std::mutex> guard(decoder->lock);
    if (decoder->audio_tail != nullptr)
        decoder->audio_tail->next = packet;
    else
        decoder->audio_head = packet;
    decoder->audio_tail = packet;
}

// Takes all sound that is ready, decoding the audio packets at hand; false on a failed allocation.
// needs_pages is set when no audio packet is left and the movie has no pictures to ask for pages.
bool DecodeAudio(OggDecoder* decoder, Session& s, uint64_t& frames_done, bool& needs_pages)
{
    ogg_packet packet;
    for (;;) {
        float** pcm = nullptr;
        const int frames = vorbis_synthesis_pcmout(&s.dsp, &pcm);
        if (frames > 0) {
            const int channels = s.audio_info.channels;
            auto* item = new (std::nothrow) OggAudioPacket;
            if (item == nullptr)
                return false;
            item->samples.reset(new (std::nothrow) float[static_cast<size_t>(frames) * channels]);
            if (!item->samples) {
                delete item;
                return false;
            }
            for (int f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c)
                    item->samples[static_cast<size_t>(f) * channels + c] = pcm[c][f];
            item->play_ms = s.audio_info.rate > 0 ? static_cast<uint32_t>(frames_done * 1000 / static_cast<uint64_t>(s.audio_info.rate)) : 0u;
            item->channels = channels;
            item->rate = static_cast<int32_t>(s.audio_info.rate);
            item->frames = frames;
            vorbis_synthesis_read(&s.dsp, frames);
            Append(decoder, item);
            frames_done += static_cast<uint64_t>(frames);
            continue;
        }
        const int got = ogg_stream_packetout(&s.audio_stream, &packet);
        if (got > 0) {
            if (vorbis_synthesis(&s.block, &packet) == 0)
                vorbis_synthesis_blockin(&s.dsp, &s.block);
            continue;
        }
        if (got < 0)
            continue;
        if (!s.has_video)
            needs_pages = true;
        return true;
    }
}

// Decodes the next video packet; false on a failed allocation.
bool DecodeVideo(OggDecoder* decoder, Session& s, double fps, bool& needs_pages, bool& queued)
{
    ogg_packet packet;
    const int got = ogg_stream_packetout(&s.video_stream, &packet);
    if (got == 0) {
        needs_pages = true;
        return true;
    }
    if (got < 0)
        return true;
    if (packet.granulepos >= 0)
        th_decode_ctl(s.theora, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
    ogg_int64_t granule = 0;
    if (th_decode_packetin(s.theora, &packet, &granule) != 0)
        return true;  // a repeated picture, or one that does not decode
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(s.theora, planes) != 0)
        return true;
    const th_info& info = s.video_info;
    auto* frame = new (std::nothrow) OggVideoFrame;
    if (frame == nullptr)
        return false;
    frame->pixels = decoder->converter(planes, info.pic_x, info.pic_y, info.pic_width, info.pic_height);
    if (!frame->pixels) {
        delete frame;
        return false;
    }
    // The picture's start: libtheora's granule time is the moment its picture ends.
    const ogg_int64_t index = th_granule_frame(s.theora, granule);
    frame->play_ms = info.fps_numerator != 0 && index > 0
                         ? static_cast<uint32_t>(index * 1000 * info.fps_denominator / info.fps_numerator)
                         : 0u;
    frame->fps = fps;
    frame->width = info.pic_width;
    frame->height = info.pic_height;
    frame->format = decoder->format;
    Append(decoder, frame);
    queued = true;
    return true;
}

void Decode(OggDecoder* decoder, Session& s)
{
    const th_info& info = s.video_info;
    const double fps = info.fps_denominator != 0 ? static_cast<double>(info.fps_numerator) / info.fps_denominator : 0.0;
    uint64_t frames_done = 0;
    ogg_page page;
    while (!decoder->halt) {
        bool needs_pages = false;
        bool queued = false;
        if (s.has_audio && !DecodeAudio(decoder, s, frames_done, needs_pages))
            return;
        if (s.has_video && !DecodeVideo(decoder, s, fps, needs_pages, queued))
            return;
        // Pages read ahead while looking for the headers come first, then a feed.
        if (needs_pages) {
            bool paged = false;
            while (ogg_sync_pageout(&s.sync, &page) > 0) {
                s.PageIn(page);
                paged = true;
            }
            if (!paged && Feed(decoder->reader, s.sync) != 1)
                return;
        }
        while (queued && !decoder->halt && OggDecoder_VideoCount(decoder) >= decoder->max_frames)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Run(OggDecoder* decoder)
{
    {
        Session s;
        if (Discover(decoder, s) && (s.has_video || s.has_audio) && ReadHeaders(decoder, s) && !decoder->halt &&
            (!s.has_video || SetUpVideo(decoder, s)) && !decoder->halt && (!s.has_audio || SetUpAudio(s))) {
            {
                std::lock_guard<std::mutex> guard(decoder->lock);
                decoder->ready = 1;
                decoder->has_video = s.has_video ? 1 : 0;
                decoder->has_audio = s.has_audio ? 1 : 0;
            }
            Decode(decoder, s);
        }
    }
    decoder->reader->close(decoder->reader);
    decoder->reader = nullptr;
    decoder->thread_done = 1;
}

}  // namespace

std::unique_ptr<uint8_t[]> OggDecoder_Convert(int format, const th_ycbcr_buffer planes, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (format < 0 || format > 3)
        return nullptr;
    return kConverters[format](planes, x, y, width, height);
}

OggDecoder* OggDecoder_Start(OggReader* reader, uint32_t max_frames, int format, uint32_t max_side)
{
    if (reader == nullptr)
        return nullptr;
    auto* decoder = format >= 0 && format <= 3 ? new (std::nothrow) OggDecoder : nullptr;
    if (decoder == nullptr) {
        reader->close(reader);
        return nullptr;
    }
    decoder->max_frames = max_frames;
    decoder->max_side = max_side;
    decoder->format = format;
    decoder->converter = kConverters[format];
    decoder->reader = reader;
    try {
        decoder->thread = std::thread(Run, decoder);
    } catch (const std::system_error&) {
        reader->close(reader);
        delete decoder;
        return nullptr;
    }
    decoder->thread_started = true;
    return decoder;
}

void OggDecoder_Stop(OggDecoder* decoder)
{
    if (decoder == nullptr)
        return;
    if (decoder->thread_started) {
        decoder->halt = 1;
        decoder->thread.join();
    }
    while (OggVideoFrame* frame = OggDecoder_TakeVideo(decoder))
        OggDecoder_FreeVideo(frame);
    while (OggAudioPacket* packet = OggDecoder_TakeAudio(decoder))
        OggDecoder_FreeAudio(packet);
    delete decoder;
}

int OggDecoder_IsRunning(OggDecoder* decoder)
{
    if (decoder == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(decoder->lock);
    const bool queued = decoder->video_head != nullptr || decoder->audio_head != nullptr;
    return queued || (decoder->thread_started && !decoder->thread_done) ? 1 : 0;
}

int OggDecoder_IsReady(OggDecoder* decoder)
{
    if (decoder == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(decoder->lock);
    return decoder->ready;
}

int OggDecoder_HasVideo(OggDecoder* decoder)
{
    if (decoder == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(decoder->lock);
    return decoder->has_video;
}

int OggDecoder_HasAudio(OggDecoder* decoder)
{
    if (decoder == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(decoder->lock);
    return decoder->has_audio;
}

uint32_t OggDecoder_VideoCount(OggDecoder* decoder)
{
    if (decoder == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(decoder->lock);
    return decoder->video_count;
}

int OggDecoder_SizeRefused(OggDecoder* decoder, OggDeclaredSize* size)
{
    if (decoder == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(decoder->lock);
    if (decoder->size_refused && size != nullptr)
        *size = decoder->refused_size;
    return decoder->size_refused;
}

OggVideoFrame* OggDecoder_TakeVideo(OggDecoder* decoder)
{
    if (decoder == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(decoder->lock);
    OggVideoFrame* frame = decoder->video_head;
    if (frame == nullptr)
        return nullptr;
    decoder->video_head = frame->next;
    if (decoder->video_head == nullptr)
        decoder->video_tail = nullptr;
    frame->next = nullptr;
    --decoder->video_count;
    return frame;
}

OggAudioPacket* OggDecoder_TakeAudio(OggDecoder* decoder)
{
    if (decoder == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(decoder->lock);
    OggAudioPacket* packet = decoder->audio_head;
    if (packet == nullptr)
        return nullptr;
    decoder->audio_head = packet->next;
    if (decoder->audio_head == nullptr)
        decoder->audio_tail = nullptr;
    packet->next = nullptr;
    return packet;
}

void OggDecoder_FreeVideo(OggVideoFrame* frame)
{
    delete frame;
}

void OggDecoder_FreeAudio(OggAudioPacket* packet)
{
    delete packet;
}

}  // namespace zav
