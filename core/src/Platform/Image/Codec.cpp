#include "Platform/Image/Codec.h"

#include <cstring>
#include <utility>

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>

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

// Copies top-first packed rows into bottom-first storage with the packed alignment.
std::optional<Image2D> fromTopFirst(const std::uint8_t* pixels, int width, int height, int channels)
{
    const std::optional<PixelFormat> format = pixelFormatForChannels(channels);
    if (!format) {
        Console::Error() << "image decode: unsupported channel count" << channels;
        return std::nullopt;
    }
    const PixelStorage storage = packedStorage(*format, width);
    const std::size_t rowSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    // Packed rows are already aligned: the alignment is 4 only when the row size allows it.
    std::vector<std::uint8_t> data(rowSize * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(data.data() + rowSize * static_cast<std::size_t>(height - 1 - y),
                    pixels + rowSize * static_cast<std::size_t>(y), rowSize);
    return Image2D(storage, *format, {width, height}, std::move(data));
}

std::optional<Image2D> decodeWebP(std::span<const std::uint8_t> bytes)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        Console::Error() << "image decode: libwebp version mismatch";
        return std::nullopt;
    }
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    if (status != VP8_STATUS_OK) {
        Console::Error() << "image decode: unreadable WebP data, status" << static_cast<int>(status);
        return std::nullopt;
    }
    if (config.input.has_animation) {
        Console::Error() << "image decode: animated WebP is not supported";
        return std::nullopt;
    }
    const int width = config.input.width;
    const int height = config.input.height;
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
    if (status != VP8_STATUS_OK) {
        Console::Error() << "image decode: WebP decoding failed, status" << static_cast<int>(status);
        return std::nullopt;
    }
    const PixelFormat format = channels == 4 ? PixelFormat::RGBA8Unorm : PixelFormat::RGB8Unorm;
    return Image2D(packedStorage(format, width), format, {width, height}, std::move(data));
}

std::optional<Image2D> decodeStb(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > static_cast<std::size_t>(intMax)) {
        Console::Error() << "image decode: data of" << bytes.size() << "bytes is too large";
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // stb's flip flag stays untouched: rows come top first and are flipped below.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                            &width, &height, &channels, 0);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        Console::Error() << "image decode: unreadable image data:" << (reason ? reason : "unknown reason");
        return std::nullopt;
    }
    std::optional<Image2D> image = fromTopFirst(pixels, width, height, channels);
    stbi_image_free(pixels);
    return image;
}

void appendEncodedBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::optional<Image2D> decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        Console::Error() << "image decode: no data";
        return std::nullopt;
    }
    return isWebP(bytes) ? decodeWebP(bytes) : decodeStb(bytes);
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
