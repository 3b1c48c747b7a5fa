#include "Platform/Image/Codec.h"

#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include "Platform/ByteOrder.h"
#include "Platform/Console.h"

namespace zav::Image {

namespace {

// stb takes sizes and strides as int.
constexpr int intMax = 0x7fffffff;

bool isWebP(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0
        && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

// The decoders' reasons are ASCII, but stb quotes a damaged file's chunk names in them.
Decoded unreadable(std::string_view name, std::string_view reason)
{
    std::string text;
    for (const char c : reason) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e)
            text += fmt::format("\\x{:02X}", byte);
        else
            text += c;
    }
    return Decoded{std::nullopt, fmt::format("image unreadable: '{}': {}", name, text)};
}

bool isPng(std::span<const std::uint8_t> bytes)
{
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

// The size a PNG's header declares. stb refuses a header it finds too large without giving the size,
// which the error names.
std::optional<glm::ivec2> pngHeaderSize(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 24 || !isPng(bytes) || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const std::uint32_t width = ByteOrder::ReadBe32(bytes.data() + 16);
    const std::uint32_t height = ByteOrder::ReadBe32(bytes.data() + 20);
    if (width > static_cast<std::uint32_t>(intMax) || height > static_cast<std::uint32_t>(intMax))
        return std::nullopt;
    return glm::ivec2(static_cast<int>(width), static_cast<int>(height));
}

// stb checks no palette index against the PLTE and keeps a palette of 256 entries it never clears,
// so a pixel past the PLTE would draw whatever that memory held. The indexes are read first by
// decoding a copy of the file as grey of the same depth, without its PLTE and tRNS: each pixel is
// then its index (scaled up to 0..255 at depths below 8). Empty when every index is in the PLTE,
// or when the copy does not decode (the file's own decode then gives the reason).
std::optional<std::string> paletteFault(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 33 || !pngHeaderSize(bytes) || bytes[25] != 3)
        return std::nullopt;
    const int depth = bytes[24];
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
        return std::nullopt;
    std::vector<std::uint8_t> grey(bytes.begin(), bytes.begin() + 8);
    std::optional<std::size_t> entries;
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = ByteOrder::ReadBe32(bytes.data() + at);
        if (length > bytes.size() - at - 12)
            break;
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::size_t end = at + 12 + length;
        if (std::memcmp(type, "PLTE", 4) == 0)
            entries = length / 3;
        else if (std::memcmp(type, "tRNS", 4) != 0)
            grey.insert(grey.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    // Without a PLTE the file's own decode refuses it; a full one takes every index.
    if (!entries || *entries >= (std::size_t{1} << depth))
        return std::nullopt;
    grey[25] = 0;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* indexes = stbi_load_from_memory(grey.data(), static_cast<int>(grey.size()), &width, &height, &channels, 1);
    if (!indexes)
        return std::nullopt;
    const int scale = 255 / ((1 << depth) - 1);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bool outside = false;
    for (std::size_t i = 0; i < count && !outside; ++i)
        outside = static_cast<std::size_t>(indexes[i] / scale) >= *entries;
    stbi_image_free(indexes);
    if (outside)
        return "palette index out of range";
    return std::nullopt;
}

// An uncompressed BMP must hold the rows its header declares: stb reads missing bytes as zeros.
// Empty when the file is whole or not such a BMP; else the reason.
std::optional<std::string> bmpShortage(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 34 || bytes[0] != 'B' || bytes[1] != 'M' || ByteOrder::ReadLe32(bytes.data() + 14) < 40)
        return std::nullopt;
    const std::uint32_t compression = ByteOrder::ReadLe32(bytes.data() + 30);
    // BI_RGB, BI_BITFIELDS, BI_ALPHABITFIELDS; run-length files end where their codes end.
    if (compression != 0 && compression != 3 && compression != 6)
        return std::nullopt;
    const std::int64_t width = static_cast<std::int32_t>(ByteOrder::ReadLe32(bytes.data() + 18));
    const std::int64_t height = static_cast<std::int32_t>(ByteOrder::ReadLe32(bytes.data() + 22));
    const std::int64_t bits = std::uint32_t{bytes[28]} | (std::uint32_t{bytes[29]} << 8);
    const std::int64_t rowBytes = (bits * (width < 0 ? -width : width) + 31) / 32 * 4;
    const std::int64_t needed =
        std::int64_t{ByteOrder::ReadLe32(bytes.data() + 10)} + rowBytes * (height < 0 ? -height : height);
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size >= needed)
        return std::nullopt;
    return fmt::format("truncated BMP: {} of {} bytes", size, needed);
}

// Empty when the declared size may be decoded; else the refusal.
std::optional<Decoded> refusal(std::string_view name, glm::ivec2 size, int maxSide)
{
    if (size.x <= 0 || size.y <= 0)
        return unreadable(name, fmt::format("declared size {}x{}", size.x, size.y));
    if (std::int64_t{size.x} * size.y > maxPixels || (maxSide > 0 && (size.x > maxSide || size.y > maxSide)))
        return Decoded{std::nullopt, fmt::format("image too large: '{}' {}x{}", name, size.x, size.y)};
    return std::nullopt;
}

// Copies top-first packed rows into bottom-first storage with the packed alignment. Grey becomes
// RGB and grey with alpha RGBA, the grey in each colour channel: GL samples a one- or two-channel
// texture as red, or red and green, so a grey picture would draw in false colours.
std::optional<Image2D> fromTopFirst(const std::uint8_t* pixels, int width, int height, int channels)
{
    if (channels < 1 || channels > 4)
        return std::nullopt;
    const int outChannels = channels < 3 ? channels + 2 : channels;
    const PixelFormat format = *pixelFormatForChannels(outChannels);
    const PixelStorage storage = packedStorage(format, width);
    const std::size_t inRow = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    const std::size_t rowSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(outChannels);
    // Packed rows are already aligned: the alignment is 4 only when the row size allows it.
    std::vector<std::uint8_t> data(rowSize * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + inRow * static_cast<std::size_t>(y);
        std::uint8_t* out = data.data() + rowSize * static_cast<std::size_t>(height - 1 - y);
        if (channels == outChannels) {
            std::memcpy(out, in, rowSize);
            continue;
        }
        for (int x = 0; x < width; ++x, in += channels) {
            *out++ = in[0];
            *out++ = in[0];
            *out++ = in[0];
            if (channels == 2)
                *out++ = in[1];
        }
    }
    return Image2D(storage, format, {width, height}, std::move(data));
}

Decoded decodeWebP(std::span<const std::uint8_t> bytes, std::string_view name, int maxSide)
{
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height))
        return unreadable(name, "not a readable WebP header");
    if (std::optional<Decoded> refused = refusal(name, {width, height}, maxSide))
        return std::move(*refused);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return unreadable(name, "libwebp version mismatch");
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    if (status != VP8_STATUS_OK)
        return unreadable(name, fmt::format("WebP status {}", static_cast<int>(status)));
    if (config.input.has_animation)
        return unreadable(name, "animated WebP is not supported");
    const int channels = config.input.has_alpha ? 4 : 3;
    const std::size_t rowSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> data(rowSize * static_cast<std::size_t>(height));

    // Decoded straight into our bytes, flipped by the decoder for this call only.
    config.options.flip = 1;
    config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = data.data();
    config.output.u.RGBA.stride = static_cast<int>(rowSize);
    config.output.u.RGBA.size = data.size();
    status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return unreadable(name, fmt::format("WebP decoding failed, status {}", static_cast<int>(status)));
    const PixelFormat format = channels == 4 ? PixelFormat::RGBA8Unorm : PixelFormat::RGB8Unorm;
    return Decoded{Image2D(packedStorage(format, width), format, {width, height}, std::move(data)), {}};
}

Decoded decodeStb(std::span<const std::uint8_t> bytes, std::string_view name, int maxSide)
{
    if (bytes.size() > static_cast<std::size_t>(intMax))
        return unreadable(name, fmt::format("{} bytes is too large", bytes.size()));
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        const std::optional<glm::ivec2> declared = pngHeaderSize(bytes);
        if (!declared && isPng(bytes)) {
            // stb asks every format in turn, so its reason is the last one's ("unknown image type"):
            // its PNG reader gives the file's own, stopping at the header before it allocates.
            if (stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 0))
                stbi_image_free(pixels);
            reason = stbi_failure_reason();
        }
        if (!declared)
            return unreadable(name, reason ? reason : "unknown reason");
        width = declared->x;
        height = declared->y;
    }
    if (std::optional<Decoded> refused = refusal(name, {width, height}, maxSide))
        return std::move(*refused);
    if (std::optional<std::string> shortage = bmpShortage(bytes))
        return unreadable(name, *shortage);
    if (std::optional<std::string> fault = paletteFault(bytes))
        return unreadable(name, *fault);

    // stb's flip flag stays untouched: rows come top first and are flipped below.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 0);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        return unreadable(name, reason ? reason : "unknown reason");
    }
    std::optional<Image2D> image = fromTopFirst(pixels, width, height, channels);
    stbi_image_free(pixels);
    if (!image)
        return unreadable(name, fmt::format("unsupported channel count {}", channels));
    return Decoded{std::move(image), {}};
}

void appendEncodedBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Decoded decode(std::span<const std::uint8_t> bytes, std::string_view name, int maxSide)
{
    if (bytes.empty())
        return unreadable(name, "no data");
    return isWebP(bytes) ? decodeWebP(bytes, name, maxSide) : decodeStb(bytes, name, maxSide);
}

std::optional<Declared> declared(std::span<const std::uint8_t> bytes)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    if (isWebP(bytes)) {
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
            return std::nullopt;
        width = features.width;
        height = features.height;
        channels = features.has_alpha ? 4 : 3;
    } else if (bytes.size() > static_cast<std::size_t>(intMax)
               || !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) {
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || std::int64_t{width} * height > maxPixels)
        return std::nullopt;
    // Grey comes out in each colour channel.
    const int outChannels = channels < 3 ? channels + 2 : channels;
    return Declared{{width, height},
                    static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(outChannels)};
}

std::optional<Image2D> decode(std::span<const std::uint8_t> bytes)
{
    Decoded decoded = decode(bytes, {}, 0);
    if (!decoded.image)
        Console::Error() << decoded.error;
    return std::move(decoded.image);
}

std::optional<Image2D> decode(const void* data, std::size_t size)
{
    if (!data)
        size = 0;
    return decode(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size));
}

std::optional<std::vector<std::uint8_t>> encodePng(const ImageView2D& image)
{
    const glm::ivec2 size = image.size();
    const int channels = image.pixelSize();
    if (size.x <= 0 || size.y <= 0 || channels == 0) {
        Console::Error() << "PNG encode: empty image of size" << size.x << "x" << size.y
                         << "and format" << formatNumber(image.format());
        return std::nullopt;
    }
    if (image.data().size() < dataSizeFor(image.storage(), image.format(), size.x, size.y)) {
        Console::Error() << "PNG encode: the image holds fewer bytes than its size needs";
        return std::nullopt;
    }
    // The file is written top row first, so the bottom-first rows are reversed into a packed copy.
    const std::size_t rowSize = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(channels);
    if (rowSize > static_cast<std::size_t>(intMax)) {
        Console::Error() << "PNG encode: rows of" << rowSize << "bytes are too long";
        return std::nullopt;
    }
    std::vector<std::uint8_t> topFirst(rowSize * static_cast<std::size_t>(size.y));
    for (int y = 0; y < size.y; ++y)
        std::memcpy(topFirst.data() + rowSize * static_cast<std::size_t>(size.y - 1 - y), image.row(y), rowSize);

    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(&appendEncodedBytes, &png, size.x, size.y, channels, topFirst.data(),
                                static_cast<int>(rowSize))
        || png.empty()) {
        Console::Error() << "PNG encode: writing a" << size.x << "x" << size.y << "image failed";
        return std::nullopt;
    }
    return png;
}

}  // namespace zav::Image
