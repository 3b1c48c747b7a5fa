/*
 * Makes PNG files in memory by two routes: the platform encoder for plain RGBA pictures, and
 * hand-built chunks for the other colour types and depths. The second route packs unfiltered rows
 * into one raw buffer, wraps it in a zlib stream without compression, and frames header, palette,
 * transparency and pixel data as chunks in that order. Input that a kind cannot hold fails the
 * running test through EXPECT, which does not stop the function, so bytes still come back.
 */
#include "Support/PngFiles.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"

namespace zav::Testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

// PNG integers go out most significant byte first: 13 becomes 00 00 00 0d.
void PutBe32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xffu);
}

// The CRC-32 that PNG chunks carry, worked out bit by bit with no table; it starts from all ones
// and is inverted at the end.
std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        // Negating the low bit gives a mask of all ones or all zeros, so the polynomial is applied
        // only when the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

void Chunk(std::string& png, std::string_view type, const Bytes& data)
{
    PutBe32(png, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so those two are joined first.
    std::string body(type);
    body.append(data.begin(), data.end());
    png += body;
    PutBe32(png, Crc32(body));
}

// A zlib stream of stored blocks.
// The signature and the IHDR chunk of a picture without interlacing.
std::string SignatureAndHeader(int w, int h, int bits, PngColour colour)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    Bytes header;
    for (const int side : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>((side >> shift) & 0xff));
    // After depth and colour type come the compression, filter and interlace methods, all 0, which
    // makes the 13 bytes IHDR must have.
    header.insert(header.end(), {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(colour), 0, 0, 0});
    Chunk(png, "IHDR", header);
    return png;
}

// Frames the raw rows as zlib data: two header bytes, stored deflate blocks, then the Adler-32
// checksum of the raw bytes, high byte first.
Bytes Stored(const Bytes& raw)
{
    // A zlib header read as one big-endian number must be a multiple of 31: 0x7801 is 30721, or 31
    // times 991.
    Bytes z{0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets the final block a deflate stream must
    // end with.
    do {
        // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465.
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        // The lowest bit marks the last block; the two type bits above it are 0 for stored.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xff));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, low byte first like the length itself;
        // decoders reject a block where the two disagree.
        z.push_back(static_cast<std::uint8_t>(~n & 0xff));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xff));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8)
        z.push_back(static_cast<std::uint8_t>((adler >> shift) & 0xff));
    return z;
}

// Packs samples of the given depth into a row, most significant bits first.
class RowWriter {
public:
    explicit RowWriter(int bits) : _bits(bits) {}
    void Sample(std::uint8_t value8, Bytes& row)
    {
        if (_bits == 16) {
            row.push_back(value8);
            row.push_back(0x80);
            return;
        }
        if (_bits == 8) {
            row.push_back(value8);
            return;
        }
        // At 2 bits max is 3: 170 becomes level 2, which scales back to 170 and passes, while 100
        // becomes level 1, which scales back to 85 and fails the test.
        const int max = (1 << _bits) - 1;
        const int level = value8 * max / 255;
        EXPECT_EQ(level * 255 / max, value8) << "a " << _bits << "-bit sample cannot hold " << int(value8);
        Index(level, row);
    }
    // Takes depths 1, 2, 4 and 8 only. The index must be below 2^bits, or its high bits run into
    // the samples already packed in the byte.
    void Index(int index, Bytes& row)
    {
        if (_bits == 8) {
            row.push_back(static_cast<std::uint8_t>(index));
            return;
        }
        // A byte is added only when a sample needs it, so a row that ends on a full byte gets no
        // empty one after it.
        if (_used == 0)
            row.push_back(0);
        _used += _bits;
        // At 2 bits the first sample is shifted by 6 into the top of the byte, the fourth by 0.
        row.back() = static_cast<std::uint8_t>(row.back() | (index << (8 - _used)));
        if (_used == 8)
            _used = 0;
    }
    void EndRow() { _used = 0; }

private:
    int _bits;
    int _used = 0;
};

}  // namespace

std::string PngBytes(int w, int h, const std::function<Rgba(int x, int y)>& pixel)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Images keep their bottom row first.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = pixel(x, y);
            rgba.insert(rgba.end(), p.begin(), p.end());
        }
    const Image::Image2D picture(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {w, h}, std::move(rgba));
    const auto png = Image::encodePng(picture);
    EXPECT_TRUE(png);
    return png ? std::string(png->begin(), png->end()) : std::string();
}

std::string SolidPngBytes(int w, int h, Rgba colour)
{
    return PngBytes(w, h, [colour](int, int) { return colour; });
}

std::string PngOfKind(int w, int h, const std::vector<Rgba>& topFirst, PngKind kind)
{
    EXPECT_EQ(topFirst.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const bool alpha = kind.colour == PngColour::greyAlpha || kind.colour == PngColour::rgba;
    const bool grey = kind.colour == PngColour::grey || kind.colour == PngColour::greyAlpha;

    std::vector<Rgba> palette;
    if (kind.colour == PngColour::palette) {
        // Entries stand in order of first appearance, and alpha is part of the comparison: one
        // colour with two alphas takes two entries.
        for (const Rgba& p : topFirst)
            if (std::find(palette.begin(), palette.end(), p) == palette.end())
                palette.push_back(p);
        EXPECT_LE(palette.size(), std::size_t{1} << kind.bits) << "too many colours for the palette";
    }
    // Points into topFirst and stays null when no colour key is wanted or no clear pixel exists.
    const Rgba* key = nullptr;
    if (kind.colourKey) {
        const auto clear = std::find_if(topFirst.begin(), topFirst.end(), [](const Rgba& p) { return p[3] == 0; });
        EXPECT_NE(clear, topFirst.end()) << "a colour key needs a clear pixel";
        if (clear != topFirst.end())
            key = &*clear;
    }
    for (const Rgba& p : topFirst) {
        EXPECT_TRUE(!grey || (p[0] == p[1] && p[1] == p[2])) << "a grey picture with colour";
        // With a colour key, every pixel that is not opaque must equal the key exactly, since the
        // format can make just that one colour clear.
        EXPECT_TRUE(alpha || kind.colour == PngColour::palette || p[3] == 255 || (key && p == *key))
            << "alpha the kind cannot hold";
    }

    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        RowWriter writer(kind.bits);
        for (int x = 0; x < w; ++x) {
            const Rgba& p = topFirst[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            if (kind.colour == PngColour::palette) {
                writer.Index(static_cast<int>(std::find(palette.begin(), palette.end(), p) - palette.begin()), raw);
                continue;
            }
            writer.Sample(p[0], raw);
            if (!grey) {
                writer.Sample(p[1], raw);
                writer.Sample(p[2], raw);
            }
            if (alpha)
                writer.Sample(p[3], raw);
        }
        writer.EndRow();
    }

    std::string png = SignatureAndHeader(w, h, kind.bits, kind.colour);
    if (kind.colour == PngColour::palette) {
        Bytes table;
        Bytes alphas;
        for (const Rgba& p : palette) {
            table.insert(table.end(), p.begin(), p.begin() + 3);
            alphas.push_back(p[3]);
        }
        // tRNS may stop after the last entry that is not opaque.
        while (!alphas.empty() && alphas.back() == 255)
            alphas.pop_back();
        Chunk(png, "PLTE", table);
        if (!alphas.empty())
            Chunk(png, "tRNS", alphas);
    } else if (key) {
        // For grey and RGB, tRNS holds two bytes per channel at any depth. The values must match
        // what RowWriter::Sample wrote: a 2-bit grey of 170 gives 00 02, a 16-bit one aa 80.
        Bytes samples;
        for (int channel = 0; channel < (grey ? 1 : 3); ++channel) {
            const std::uint8_t v = (*key)[static_cast<std::size_t>(channel)];
            if (kind.bits == 16) {
                samples.insert(samples.end(), {v, 0x80});
            } else {
                const int max = (1 << kind.bits) - 1;
                samples.insert(samples.end(), {0, static_cast<std::uint8_t>(v * max / 255)});
            }
        }
        Chunk(png, "tRNS", samples);
    }
    Chunk(png, "IDAT", Stored(raw));
    Chunk(png, "IEND", {});
    return png;
}

// Only the palette size may be exceeded; index must still fit the depth. Four entries at 4 bits
// with index 9 make a well-formed file whose pixels point past the palette.
std::string PaletteIndexPng(int w, int h, int bits, int entries, int index)
{
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        RowWriter writer(bits);
        for (int x = 0; x < w; ++x)
            writer.Index(index, raw);
        writer.EndRow();
    }
    std::string png = SignatureAndHeader(w, h, bits, PngColour::palette);
    Bytes table;
    for (int i = 0; i < entries; ++i)
        table.insert(table.end(), {static_cast<std::uint8_t>(40 * i), 200, 100});
    Chunk(png, "PLTE", table);
    Chunk(png, "IDAT", Stored(raw));
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace zav::Testing
