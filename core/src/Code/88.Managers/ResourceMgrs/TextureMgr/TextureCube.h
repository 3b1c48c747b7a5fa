// A cube-map texture made from six image files, one per face, for the sky box that owns it. Not
// pooled. Core thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Platform/Image/Image2D.h"

namespace zav {

class NStream;

namespace Gfx {
class CubeMapTexture;
}

class TextureCube {
public:
    TextureCube();
    ~TextureCube();
    TextureCube(const TextureCube&) = delete;
    TextureCube& operator=(const TextureCube&) = delete;

    // Six script image names in argument order: -Y, +Y, +Z, -Z, -X, +X. The first face that cannot be
    // read, is not square, or differs from the first in size or pixel format ends the load with false.
    bool loadFromFilepaths(const std::wstring& arg1, const std::wstring& arg2, const std::wstring& arg3,
                           const std::wstring& arg4, const std::wstring& arg5, const std::wstring& arg6);
    // The GL texture, made again after a load or a change of "imageDefaultQuality"; null without a
    // current GL context or before all six faces are loaded.
    Gfx::CubeMapTexture* getGLTexture();
    // The faces' paths in argument order.
    std::array<NFilepath, 6> FaceFilepaths() const;

private:
    bool loadSlot(size_t slot, const std::wstring& name);

    bool _smooth = true;
    std::array<std::optional<Image::Image2D>, 6> _faceImages;
    std::array<std::shared_ptr<NStream>, 6> _faceStreams;
    std::shared_ptr<Gfx::CubeMapTexture> _glTexture;
    bool _dirty = true;
};

}  // namespace zav
