/*
 * Loads six face images into slots, checks each against slot 0, and builds a cube-map texture from
 * them on demand. loadFromFilepaths reorders its arguments into slots, loadSlot fills one slot
 * with a stream and a decoded picture, and getGLTexture uploads all slots once they are filled.
 * The _dirty flag links the two halves: a full load sets it, a filtering change sets it again, and
 * a finished upload clears it. The decoded pictures stay in memory, so a rebuild needs no file
 * access.
 */
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureCube.h"

#include <cstdint>
#include <span>
#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/CubeMapTexture.h"
#include "Platform/Image/Codec.h"

namespace zav {

namespace {

// Slots in upload order with their faces.
constexpr std::array<std::pair<size_t, Gfx::CubeMapCoordinate>, 6> kUploadOrder{{
    {1, Gfx::CubeMapCoordinate::PositiveY},
    {0, Gfx::CubeMapCoordinate::NegativeY},
    {2, Gfx::CubeMapCoordinate::PositiveZ},
    {3, Gfx::CubeMapCoordinate::NegativeZ},
    {4, Gfx::CubeMapCoordinate::PositiveX},
    {5, Gfx::CubeMapCoordinate::NegativeX},
}};

// The slot of each argument: arguments 5 and 6 swap.
constexpr std::array<size_t, 6> kSlotOfArgument{0, 1, 2, 3, 5, 4};

}  // namespace

TextureCube::TextureCube() = default;
TextureCube::~TextureCube() = default;

bool TextureCube::loadFromFilepaths(const std::wstring& arg1, const std::wstring& arg2, const std::wstring& arg3,
                                    const std::wstring& arg4, const std::wstring& arg5, const std::wstring& arg6)
{
    const std::array<const std::wstring*, 6> arguments{&arg1, &arg2, &arg3, &arg4, &arg5, &arg6};
    std::array<const std::wstring*, 6> slots{};
    // Only the last two arguments change places: arg5 has index 4 and goes to slot 5, which is
    // uploaded as NegativeX, while arg6 goes to slot 4, PositiveX.
    for (size_t argument = 0; argument < arguments.size(); ++argument)
        slots[kSlotOfArgument[argument]] = arguments[argument];
    // Slot 0 must load first, because loadSlot compares every later slot with the picture found
    // there. Slot order also means that arg6 is read before arg5.
    for (size_t slot = 0; slot < slots.size(); ++slot)
        if (!loadSlot(slot, *slots[slot]))
            return false;
    // Faces loaded anew show at the next draw.
    _dirty = true;
    return true;
}

bool TextureCube::loadSlot(size_t slot, const std::wstring& name)
{
    const NFilepath filepath = EvalZavPath(L"Images/", name);
    const std::wstring& path = filepath.GetFilepathFromTop();
    std::shared_ptr<NStream> stream;
    if (CStreamLoadMgr::Exists())
        stream = CStreamLoadMgr::GetInstance().get_stream_overwriteIfExists(filepath, StreamLifetime::temporary,
                                                                            CStreamLoadMgr::GetPath::data_dir, true);
    if (!stream) {
        ZAV_LOG_ERROR(L"could not get stream: {}", path);
        return false;
    }
    // Kept so that FaceFilepaths can name the face. It is stored before the decode, so a face
    // whose picture is then refused still reports its path.
    _faceStreams[slot] = stream;
    const std::string& bytes = stream->GetData();
    // The path is passed along for the decoder's error text, and the known texture size limit
    // bounds the picture.
    Image::Decoded decoded = Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                           NHelper::ws2s(path), Gfx::Context::knownMaxTextureSize());
    if (!decoded.image) {
        ZAV_LOG_ERROR(L"{}", NHelper::s2ws(decoded.error));
        return false;
    }
    // The picture is stored before it is checked, so a refused face still occupies its slot; the
    // checks below read it through the stored copy.
    _faceImages[slot] = std::move(decoded.image);
    const Image::Image2D& face = *_faceImages[slot];
    // GL needs square faces of one size and one format.
    if (face.size().x != face.size().y) {
        ZAV_LOG_ERROR(L"[TextureCube] texture is not square: {}", path);
        return false;
    }
    // Slot 0 sets the size and format for the rest, so it has nothing to be compared with. With a
    // 512x512 face in slot 0, a 256x256 face in slot 3 passes the square check and fails here.
    if (slot != 0) {
        const Image::Image2D& first = *_faceImages[0];
        if (face.size() != first.size()) {
            ZAV_LOG_ERROR(L"[TextureCube] texture sizes are not equal");
            return false;
        }
        if (face.format() != first.format()) {
            ZAV_LOG_ERROR(L"[TextureCube] texture formats are not equal: {}", path);
            return false;
        }
    }
    return true;
}

Gfx::CubeMapTexture* TextureCube::getGLTexture()
{
    if (!Gfx::Context::hasCurrent())
        return nullptr;
    // Without system variables the last filtering used stays in force.
    bool smooth = _smooth;
    if (CoreHelper::SysVars_Exists())
        smooth = CoreHelper::SysVars().imageDefaultQuality.getCurVal() != ImageQuality::as_is;
    // The filter is set only while a texture is being built, so a changed setting forces a
    // rebuild. If a face is missing, _dirty stays set and the next call tries again.
    if (smooth != _smooth) {
        _smooth = smooth;
        _dirty = true;
    } else if (!_dirty && _glTexture) {
        return _glTexture.get();
    }
    for (const std::optional<Image::Image2D>& face : _faceImages)
        if (!face)
            return nullptr;

    const Image::Image2D& first = *_faceImages[0];
    // Built aside and moved into _glTexture only when complete. That move drops the old texture,
    // which only this class owns, so a pointer from an earlier call must not be kept across a
    // rebuild.
    auto texture = std::make_shared<Gfx::CubeMapTexture>();
    const Gfx::SamplerFilter filter = _smooth ? Gfx::SamplerFilter::Linear : Gfx::SamplerFilter::Nearest;
    // The storage has one level and takes its size and format from slot 0, which is why loadSlot
    // insists on equal faces. It has to exist before the setSubImage calls fill it.
    texture->setWrapping(Gfx::SamplerWrapping::ClampToEdge)
        .setMagnificationFilter(filter)
        .setMinificationFilter(filter, _smooth ? Gfx::SamplerMipmap::Linear : Gfx::SamplerMipmap::Nearest)
        .setStorage(1, Gfx::textureFormat(first.format()).internalFormat, first.size());
    for (const auto& [slot, face] : kUploadOrder)
        texture->setSubImage(face, 0, {0, 0}, *_faceImages[slot]);
    _glTexture = std::move(texture);
    _dirty = false;
    return _glTexture.get();
}

std::array<NFilepath, 6> TextureCube::FaceFilepaths() const
{
    std::array<NFilepath, 6> paths;
    for (size_t argument = 0; argument < paths.size(); ++argument) {
        // Uses the same table as the load to undo the swap: argument index 4 reads slot 5. A slot
        // that never got a stream leaves its path default-constructed.
        const std::shared_ptr<NStream>& stream = _faceStreams[kSlotOfArgument[argument]];
        if (stream)
            paths[argument] = stream->GetFilepath();
    }
    return paths;
}

}  // namespace zav
