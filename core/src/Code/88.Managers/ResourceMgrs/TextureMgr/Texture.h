// A 2D image resource: the decoded picture of an image file (or one the engine made), its GL texture
// made on the core thread at the first draw, a read-back cache of RGBA pixels for hit tests, and
// the bytes of all three in the memory budget.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Vector.h"
#include "Platform/Image/Image2D.h"

namespace zav {

class NStream;
struct OverlayLayer;

namespace Gfx {
class Texture2D;
}

class Texture {
public:
    // Smooth and following "imageDefaultQuality"; on the core thread it starts at the variable's value.
    Texture();
    // A copy of the other's picture, smooth and following the default.
    Texture(const Texture& other);
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    // Decodes the file's bytes, refusing a picture larger than the graphics context takes. Any thread:
    // touches no GL object and no system variable. On failure LoadError says why; nothing is logged.
    bool loadFromStream(const std::shared_ptr<NStream>& stream);
    // The last failed decode's error line, naming the file; empty after a success.
    const std::wstring& LoadError() const { return _loadError; }
    // False when the last decode failed only for the pictures' bound, which releases may make room in.
    bool LoadErrorLasts() const { return _loadErrorLasts; }
    // Gives the picture's share of the pictures' bound back: for a texture its cache lets go of.
    void givePictureShare();
    // The image becomes the picture; the texture no longer has a source file. Always true.
    bool loadFromData(Image::Image2D image);
    // The decoded picture, decoded again from the source file when it was released after the upload.
    // Empty (after failed checks) when there is nothing to decode.
    std::optional<Image::Image2D>& GetImageData();

    // Core thread. The GL texture, made or updated first when needed; null without a current GL
    // context or a picture.
    Gfx::Texture2D* getGLTexture();
    // Any thread.
    bool hasGLTexture() const { return _hasGLTexture.load(); }

    // Sets the filtering for good: the texture stops following "imageDefaultQuality".
    void setSmooth(bool smooth);
    bool isSmooth() const { return _smooth; }
    // Counts the changes of the picture and of its filtering, so a drawn frame can tell that a
    // texture it shows was changed in place.
    std::uint64_t getRevision() const { return _revision; }

    CoreMath::Vector2i getSize() const { return _size; }
    // Of the picture's alphas: none lies above 0 and at most 0.01 (a faint texel), none is at most
    // 0.01 at all. False for a format whose alpha is not read here.
    bool hasNoFaintTexel() const { return _noFaintTexel; }
    bool hasNoClearTexel() const { return _noClearTexel; }
    // The source file's path, or the undefined path.
    NFilepath getName() const;
    // Bytes counted in the budget: the CPU copies plus the GL share.
    uint64_t getMemorySize() const { return _cpuBytes + _glBytes; }
    // On by default. A texture rewritten every frame (a movie's planes) stays out of the budget:
    // each new picture would otherwise be counted under a new name.
    void setMemoryCounted(bool counted);

    // Resamples the picture: RGBA8 with a triangle filter, other formats by nearest neighbour.
    // On failure the picture stays as it was.
    bool resize(CoreMath::Vector2i size);
    // x from the left, y from the top; nothing outside the picture.
    std::optional<CoreMath::Colour> getPixel(CoreMath::Vector2i position);
    // Writes the read-back cache; the next getGLTexture uploads from it.
    bool setPixel(CoreMath::Vector2i position, const CoreMath::Colour& colour);
    // Writes the picture as PNG into the write directory; false and no file when there is no picture.
    bool saveAsPng(const std::wstring& filepath);

    // Core thread. Draws the layers in order into a new picture of the texture's size (the first
    // layer's size for an empty texture); the first layer overwrites, the others blend. False, and
    // the picture unchanged, when a layer cannot be had or no target can be made.
    static bool overlayTexture(Texture& texture, const std::vector<OverlayLayer>& layers);

private:
    void setImageData(Image::Image2D&& image);
    // Drops the decoded picture when the source file can give it again.
    void releaseImageData();
    // glBytes: the GL size of a new picture, taken once the old count is gone.
    void updateMemoryCount(std::optional<uint64_t> glBytes = std::nullopt);
    void applyFilter();
    void releaseGLTexture();
    // The read-back cache, built on first need; false when the picture cannot be converted.
    bool ensurePixels();
    static bool IsCoreThread();

    bool _smooth = true;
    bool _useDefaultQuality = true;
    std::optional<Image::Image2D> _data;
    std::optional<std::vector<uint32_t>> _pixels;
    CoreMath::Vector2i _size{0, 0};
    Image::PixelFormat _format = Image::PixelFormat::RGBA8Unorm;
    std::shared_ptr<Gfx::Texture2D> _glTexture;
    // Read by the texture manager from the loader worker.
    std::atomic<bool> _hasGLTexture{false};
    std::shared_ptr<NStream> _stream;
    bool _dirty = true;
    bool _pixelsModified = false;
    std::wstring _memoryName;
    std::wstring _loadError;
    bool _loadErrorLasts = true;
    // Of the picture decoded from the source file, in the pictures' bound.
    uint64_t _pictureShare = 0;
    bool _memoryCounted = false;
    bool _countMemory = true;
    uint64_t _cpuBytes = 0;
    uint64_t _glBytes = 0;
    std::uint64_t _revision = 0;
    bool _noFaintTexel = false;
    bool _noClearTexel = false;
};

// The picture as packed RGBA values (red in the lowest byte), opaque black where a channel is
// missing; nothing, with an error, for a format other than R8, RGB8 and RGBA8.
std::optional<std::vector<uint32_t>> get_pixels(const Image::Image2D& image);

}  // namespace zav
