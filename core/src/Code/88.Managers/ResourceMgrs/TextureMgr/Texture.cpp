/*
 * Keeps a picture in up to three forms: the decoded image, a cache of packed pixels for reading
 * and editing, and the GL texture. Each is made when first asked for, and a picture with a source
 * stream drops its decoded image after an upload or once the cache exists, then decodes the file
 * again when needed. Edits go to the cache and mark the texture dirty; the next getGLTexture turns
 * them into a new image and uploads it. A revision number rises when the picture or its filter
 * changes, not when the same file is decoded again.
 */
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"

#include <cmath>
#include <cstring>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/PictureBudget.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/Texture2D.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Resize.h"

namespace zav {

namespace {

// The system default, or nothing where it must not be read: off the core thread a read would race
// with the core thread trimming the variable's history.
std::optional<bool> DefaultSmooth(bool onCoreThread)
{
    if (!onCoreThread || !CoreHelper::SysVars_Exists())
        return std::nullopt;
    return CoreHelper::SysVars().imageDefaultQuality.getCurVal() == ImageQuality::smooth;
}

Gfx::SamplerFilter FilterFor(bool smooth)
{
    return smooth ? Gfx::SamplerFilter::Linear : Gfx::SamplerFilter::Nearest;
}

// Storage index of a pixel counted from the top-left, rows stored bottom first.
size_t StorageIndex(CoreMath::Vector2i size, CoreMath::Vector2i position)
{
    // In a picture 4 wide and 3 high, the pixel at (1, 0) is in the top row, which is stored last:
    // 1 + 4 * (3 - 1 - 0) = 9.
    return static_cast<size_t>(position.x())
           + static_cast<size_t>(size.x()) * static_cast<size_t>(size.y() - 1 - position.y());
}

bool Inside(CoreMath::Vector2i size, CoreMath::Vector2i position)
{
    return position.x() >= 0 && position.y() >= 0 && position.x() < size.x() && position.y() < size.y();
}

}  // namespace

bool Texture::IsCoreThread()
{
    return std::this_thread::get_id() == CoreHelper::CoreVars().core_thread_id.load();
}

// Off the core thread the default cannot be read, so _smooth keeps its initial value; getGLTexture
// compares it with the default again before drawing, unless setSmooth has been called.
Texture::Texture()
{
    if (const std::optional<bool> smooth = DefaultSmooth(IsCoreThread()))
        _smooth = *smooth;
}

// The cast is needed because reading the source may decode its file again. The bytes are
// duplicated, so the copy has no stream and holds no share of the picture budget. A source that
// yields no image leaves the copy empty.
Texture::Texture(const Texture& other) : Texture()
{
    std::optional<Image::Image2D>& source = const_cast<Texture&>(other).GetImageData();
    if (!source)
        return;
    const std::span<const std::uint8_t> bytes = source->data();
    loadFromData(Image::Image2D(source->storage(), source->format(), source->size(),
                                std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

Texture::~Texture()
{
    givePictureShare();
    if (_memoryCounted)
        RemoveMemoryCount(_cpuBytes + _glBytes, _memoryName);
}

NFilepath Texture::getName() const
{
    return _stream ? _stream->GetFilepath() : NFilepath();
}

// Also serves to decode the current file again. On failure the previous stream, size and share
// stay as they were, and _loadError says why.
bool Texture::loadFromStream(const std::shared_ptr<NStream>& stream)
{
    if (!stream)
        return false;
    LogClockPassed clock(fmt::format(L"Texture::loadFromStream: {}", stream->GetFilepath().GetFilepathFromTop()),
                         1.0f);
    const std::string& bytes = stream->GetData();
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::wstring& path = stream->GetFilepath().GetFilepathFromTop();
    // A decoding error is taken as lasting, while a refusal by the budget is not: the same file
    // may fit once other pictures have given back their shares.
    _loadErrorLasts = true;
    // The share is taken from the size the header declares, before the decode, so a picture past the
    // bound allocates nothing; the same file decoded again (after its copy was released) holds its
    // share already.
    uint64_t held = _pictureShare;
    // Raises the share held to the given size, taking just the difference. held starts at what
    // this texture already owns, so a refusal gives back what this call added and leaves
    // _pictureShare untouched.
    const auto takeUpTo = [&](uint64_t share, glm::ivec2 size) {
        if (share <= held)
            return true;
        if (!PictureBudget::Take(share - held)) {
            PictureBudget::Give(held - _pictureShare);
            _loadError = fmt::format(L"image not shown: '{}' {}x{} would take the game's pictures past {} MiB", path,
                                     size.x, size.y, PictureBudget::BoundMiB());
            _loadErrorLasts = false;
            return false;
        }
        held = share;
        return true;
    };
    // When the header declares no size, nothing is taken here, and the share is settled after the
    // decode instead.
    if (const std::optional<Image::Declared> declared = Image::declared(file);
        declared && !takeUpTo(declared->bytes, declared->size))
        return false;
    Image::Decoded decoded = Image::decode(
        file, NHelper::ws2s(path), IsCoreThread() ? Gfx::Context::maxTextureSize() : Gfx::Context::knownMaxTextureSize());
    if (!decoded.image) {
        PictureBudget::Give(held - _pictureShare);
        _loadError = NHelper::s2ws(decoded.error);
        return false;
    }
    std::optional<Image::Image2D>& image = decoded.image;
    const uint64_t share = image->data().size();
    if (!takeUpTo(share, image->size()))
        return false;
    // held is at least share here, so the subtraction cannot wrap. If the header declared 4 MiB
    // and the decode produced 3, the spare 1 MiB goes back.
    PictureBudget::Give(held - share);
    _pictureShare = share;
    _loadError.clear();
    // Decoding the same stream again gives the same picture, so the GL texture and revision stay
    // valid. Without this test, reading the image after an upload would force another upload. The
    // stream is set before setImageData, which names the memory count after its path.
    if (stream != _stream) {
        _stream = stream;
        _dirty = true;
        ++_revision;
        // Another thread leaves the old GL texture to the next upload, which runs on the core thread.
        if (IsCoreThread())
            releaseGLTexture();
    }
    setImageData(std::move(*image));
    return true;
}

// Makes the given image the only source: the stream, pixel cache, GL texture and budget share of
// the old picture all go. The stream must be dropped before setImageData, or the memory count
// would be named after the old file.
bool Texture::loadFromData(Image::Image2D image)
{
    givePictureShare();
    _dirty = true;
    ++_revision;
    _pixels.reset();
    _pixelsModified = false;
    releaseGLTexture();
    _stream.reset();
    setImageData(std::move(image));
    return true;
}

void Texture::givePictureShare()
{
    PictureBudget::Give(_pictureShare);
    // Clearing the share makes a second call harmless, as when loadFromData is followed by the
    // destructor.
    _pictureShare = 0;
}

// Returns the decoded picture, reading the source file again if it was released. The result is
// empty when that fails, so callers test it. The reference is to the member itself and its content
// goes with the next releaseImageData or ensurePixels on a texture with a stream.
std::optional<Image::Image2D>& Texture::GetImageData()
{
    if (_data)
        return _data;
    CHECK(_stream);
    if (_stream) {
        const std::shared_ptr<NStream> stream = _stream;
        if (!loadFromStream(stream))
            ZAV_LOG_ERROR(L"{}", _loadError);
    }
    CHECK(_data);
    return _data;
}

void Texture::setImageData(Image::Image2D&& image)
{
    // 0.01 lies between 2 and 3 of 255.
    _noFaintTexel = _noClearTexel = image.format() == Image::PixelFormat::RGB8Unorm;
    if (image.format() == Image::PixelFormat::RGBA8Unorm) {
        const std::span<const std::uint8_t> bytes = std::as_const(image).data();
        bool faint = false;
        bool clear = false;
        // Starts at the first alpha byte and steps one pixel at a time. Alphas of 0 and 255 alone
        // give no faint texel but a clear one; an alpha of 2 counts as both.
        for (std::size_t at = 3; at < bytes.size(); at += 4) {
            faint |= bytes[at] == 1 || bytes[at] == 2;
            clear |= bytes[at] <= 2;
        }
        _noFaintTexel = !faint;
        _noClearTexel = !clear;
    }
    const uint64_t glBytes = image.data().size();
    _size = CoreMath::Vector2i(image.size().x, image.size().y);
    _format = image.format();
    _data = std::move(image);
    updateMemoryCount(glBytes);
}

void Texture::releaseImageData()
{
    // Without a source file the decoded picture is the only copy.
    if (!_stream || !_data)
        return;
    _data.reset();
    // Called without a GL size, so the bytes counted for the GL copy remain and just the decoded
    // ones leave the count.
    updateMemoryCount();
}

void Texture::setMemoryCounted(bool counted)
{
    _countMemory = counted;
    updateMemoryCount();
}

// Counts the picture's memory anew after a change of its copies; an absent glBytes keeps the last
// GL size. For a 100x50 RGBA picture, 20000 decoded and 20000 GL bytes make 40000, and 20000 once
// the decoded copy is released.
void Texture::updateMemoryCount(std::optional<uint64_t> glBytes)
{
    // What was counted goes first, at the sizes it was counted with.
    if (_memoryCounted)
        RemoveMemoryCount(_cpuBytes + _glBytes, _memoryName);
    _memoryCounted = false;
    if (glBytes)
        _glBytes = *glBytes;
    _cpuBytes = (_data ? _data->data().size() : 0) + (_pixels ? 4 * _pixels->size() : 0);
    if (!_countMemory)
        return;
    _memoryName = create_unique_resource_name(fmt::format(L"Texture_{}", getName().GetFilepathFromTop()));
    AddMemoryCount(_cpuBytes + _glBytes, _memoryName);
    _memoryCounted = true;
}

void Texture::releaseGLTexture()
{
    _glTexture.reset();
    _hasGLTexture.store(false);
}

void Texture::applyFilter()
{
    if (!_glTexture)
        return;
    _glTexture->setMagnificationFilter(FilterFor(_smooth));
    _glTexture->setMinificationFilter(FilterFor(_smooth), Gfx::SamplerMipmap::Base);
}

// Returns the texture ready to draw, uploading only when the picture changed or no texture exists.
// Null means no current context, an empty picture or a failed decode. It reads the system default
// as if on the core thread, so it must be called there.
Gfx::Texture2D* Texture::getGLTexture()
{
    if (!Gfx::Context::hasCurrent())
        return nullptr;
    const std::optional<bool> wanted = _useDefaultQuality ? DefaultSmooth(true) : std::nullopt;
    if (wanted && *wanted != _smooth) {
        _smooth = *wanted;
        ++_revision;
        // A change of filter alone is sampler state on the existing texture, so the upload can be
        // skipped.
        if (_glTexture && !_pixelsModified && !_dirty) {
            applyFilter();
            return _glTexture.get();
        }
        _dirty = true;
    } else if (!_dirty && _glTexture && !_pixelsModified) {
        return _glTexture.get();
    }

    if (_pixels && _pixelsModified) {
        // The pixels are moved out first because loadFromData clears the cache. It also drops the
        // stream: after an edit the file no longer matches the picture, and the new image becomes
        // the only copy.
        std::vector<uint32_t> pixels = std::move(*_pixels);
        std::vector<std::uint8_t> bytes(pixels.size() * 4);
        // Red is in the low byte of a packed value, so on a little-endian machine a plain copy
        // gives the bytes in R, G, B, A order. Both sides store the bottom row first.
        std::memcpy(bytes.data(), pixels.data(), bytes.size());
        // The same picture, uploaded: setPixel counted the change already.
        const std::uint64_t revision = _revision;
        loadFromData(Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm,
                                    {_size.x(), _size.y()}, std::move(bytes)));
        _revision = revision;
    }
    // An empty picture has nothing to upload (GL refuses storage of size 0).
    if (_size.x() <= 0 || _size.y() <= 0)
        return nullptr;
    std::optional<Image::Image2D>& image = GetImageData();
    if (!image)
        return nullptr;

    auto texture = std::make_shared<Gfx::Texture2D>();
    texture->setWrapping(Gfx::SamplerWrapping::ClampToEdge)
        .setStorage(1, Gfx::textureFormat(image->format()).internalFormat, image->size())
        .setSubImage(0, {0, 0}, *image);
    _glTexture = std::move(texture);
    _hasGLTexture.store(true);
    applyFilter();
    // Comes after the upload, which reads the image.
    releaseImageData();
    _dirty = false;
    _pixelsModified = false;
    return _glTexture.get();
}

void Texture::setSmooth(bool smooth)
{
    _useDefaultQuality = false;
    if (smooth == _smooth)
        return;
    _smooth = smooth;
    ++_revision;
    // With no texture, or with edits waiting, the next getGLTexture uploads and sets the filter
    // itself.
    if (_pixelsModified || !_glTexture)
        _dirty = true;
    else
        applyFilter();
}

// Scales the decoded picture and loads the result as new data. That drops the stream, so a later
// read cannot bring back the file at its old size.
bool Texture::resize(CoreMath::Vector2i size)
{
    if (size == _size)
        return true;
    std::optional<Image::Image2D>& image = GetImageData();
    if (!image)
        return false;
    const int pixelSize = image->pixelSize();
    const Image::PixelFormat format = image->format();
    if (size.x() <= 0 || size.y() <= 0 || pixelSize <= 0) {
        ZAV_LOG_ERROR(L"Texture::resize failed");
        return false;
    }
    std::vector<std::uint8_t> buffer(static_cast<size_t>(pixelSize) * static_cast<size_t>(size.x())
                                     * static_cast<size_t>(size.y()));
    if (pixelSize == 4 && format == Image::PixelFormat::RGBA8Unorm) {
        if (!Image::resizeRgba8(image->view(), {size.x(), size.y()}, buffer)) {
            ZAV_LOG_ERROR(L"Texture::resize failed");
            return false;
        }
    } else {
        ZAV_LOG_WARNING(L"Texture::resize using fallback. pixel_size: {}, cur_format: {}", pixelSize,
                        Image::formatNumber(format));
        const glm::ivec2 from = image->size();
        const size_t rowBytes = static_cast<size_t>(pixelSize) * static_cast<size_t>(size.x());
        for (int r = 0; r < size.y(); ++r) {
            // Picks the nearest source row at or below the scaled position: from 10 rows to 4, row
            // 3 reads 3 / 4 * 10 = 7.5, cut to 7. Columns work the same way.
            const int sourceRow = static_cast<int>(static_cast<float>(r) / static_cast<float>(size.y())
                                                   * static_cast<float>(from.y));
            for (int c = 0; c < size.x(); ++c) {
                const int sourceColumn = static_cast<int>(static_cast<float>(c) / static_cast<float>(size.x())
                                                          * static_cast<float>(from.x));
                const std::uint8_t* source = image->pixel(sourceColumn, sourceRow);
                if (source)
                    std::memcpy(buffer.data() + rowBytes * static_cast<size_t>(r)
                                    + static_cast<size_t>(pixelSize) * static_cast<size_t>(c),
                                source, static_cast<size_t>(pixelSize));
            }
        }
    }
    // The buffer has no padding between rows, hence the alignment of 1. Five RGB pixels take 15
    // bytes, where an alignment of 4 would expect 16.
    return loadFromData(Image::Image2D(Image::PixelStorage(1), format, {size.x(), size.y()}, std::move(buffer)));
}

// Packs each pixel with red in the low byte and alpha in the high one, keeping the image's row
// order. Formats without alpha become opaque, and a single channel becomes grey: 0x40 gives
// 0xFF404040. Other formats are refused.
std::optional<std::vector<uint32_t>> get_pixels(const Image::Image2D& image)
{
    const glm::ivec2 size = image.size();
    const size_t count = static_cast<size_t>(std::max(size.x, 0)) * static_cast<size_t>(std::max(size.y, 0));
    const Image::PixelFormat format = image.format();
    if (format != Image::PixelFormat::R8Unorm && format != Image::PixelFormat::RGB8Unorm
        && format != Image::PixelFormat::RGBA8Unorm) {
        ZAV_LOG_ERROR(L"cannot convert format: {}", Image::formatNumber(format));
        return std::nullopt;
    }
    std::vector<uint32_t> pixels(count, 0xFF000000u);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            uint32_t& out = pixels[static_cast<size_t>(x) + static_cast<size_t>(size.x) * static_cast<size_t>(y)];
            switch (format) {
            case Image::PixelFormat::R8Unorm:
                out = 0xFF000000u | p[0] | (uint32_t(p[0]) << 8) | (uint32_t(p[0]) << 16);
                break;
            case Image::PixelFormat::RGB8Unorm:
                out = 0xFF000000u | p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
                break;
            default:
                out = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
                break;
            }
        }
    }
    return pixels;
}

// Fills the pixel cache on first use; later calls return at once, so edits already in it are kept.
bool Texture::ensurePixels()
{
    if (_pixels)
        return true;
    std::optional<Image::Image2D>& image = GetImageData();
    if (!image)
        return false;
    std::optional<std::vector<uint32_t>> pixels = get_pixels(*image);
    if (!pixels)
        return false;
    _pixels = std::move(pixels);
    // The cache now stands in for the decoded picture (which a source file can give again).
    if (_stream)
        _data.reset();
    updateMemoryCount();
    return true;
}

std::optional<CoreMath::Colour> Texture::getPixel(CoreMath::Vector2i position)
{
    if (!Inside(_size, position) || !ensurePixels())
        return std::nullopt;
    const uint32_t value = (*_pixels)[StorageIndex(_size, position)];
    // Channels are given from 0 to 255, not 0 to 1: 0xFF000080 reads as red 128 and alpha 255.
    return CoreMath::Colour(static_cast<float>(value & 0xFF), static_cast<float>((value >> 8) & 0xFF),
                            static_cast<float>((value >> 16) & 0xFF), static_cast<float>(value >> 24));
}

bool Texture::setPixel(CoreMath::Vector2i position, const CoreMath::Colour& colour)
{
    if (!Inside(_size, position) || !ensurePixels())
        return false;
    const auto channel = [](float value) { return static_cast<uint32_t>(CoreMath::Colour::ToByte(value, false)); };
    (*_pixels)[StorageIndex(_size, position)] =
        channel(colour.r) | channel(colour.g) << 8 | channel(colour.b) << 16 | channel(colour.a) << 24;
    // Only the cache changes here. The upload waits for the next getGLTexture, so many edits in a
    // row cost one upload.
    _dirty = true;
    _pixelsModified = true;
    ++_revision;
    return true;
}

bool Texture::saveAsPng(const std::wstring& filepath)
{
    std::optional<std::vector<std::uint8_t>> png;
    if (_size.x() > 0 && _size.y() > 0) {
        if (std::optional<Image::Image2D>& image = GetImageData())
            png = Image::encodePng(image->view());
    }
    if (!png || !CStreamLoadMgr::Exists()) {
        ZAV_LOG_ERROR(L"Texture::saveAsPng failed. filepath: '{}'", filepath);
        return false;
    }
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    const bool written = CStreamLoadMgr::GetInstance().write_string(
        NFilepath(filepath), CStreamLoadMgr::GetPath::write_dir,
        std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    if (!written)
        ZAV_LOG_ERROR(L"Texture::saveAsPng failed. filepath: '{}'", filepath);
    return written;
}

}  // namespace zav
