// The texture manager's custom textures: one-colour rectangles and overlays of images, made from
// the definitions scripts keep in the system variables.
#include <charconv>
#include <climits>
#include <cstring>
#include <utility>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/OverlayLayer.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Gfx/Context.h"

namespace zav {

namespace {

// The whole part of a token that passed the number check: an optional sign, then digits up to a
// decimal point.
long long IntegerPart(const std::wstring& token)
{
    // Reading stops at the first character that is not a digit, so "12.7" gives 12, "-3.9" gives
    // -3 and ".5" gives 0.
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == L'+' || token[i] == L'-'))
        negative = token[i++] == L'-';
    long long value = 0;
    for (; i < token.size() && token[i] >= L'0' && token[i] <= L'9'; ++i)
        value = value * 10 + (token[i] - L'0');
    return negative ? -value : value;
}

// While the command manager exists, its own command entry decides the match; without it only the
// exact literal counts.
bool IsRectangleDefinition(const std::wstring& firstToken)
{
    if (CCommandMgr::Exists())
        return CCommandMgr::GetInstance().Commands().textureCreateRect->tokenMatches(firstToken);
    return firstToken == L"textureCreateRect";
}

std::wstring EvaluatedText(const std::wstring& text)
{
    return CVarParserMgr::Exists() ? CVarParserMgr::GetInstance().EvaluateBrackets(text) : text;
}

// Removes the name from the names being made when the making ends, however it ends.
class MakingGuard {
public:
    // Keeps references to the set and the mutex, so both must outlive the guard, but owns its copy
    // of the name.
    MakingGuard(std::unordered_set<std::wstring>& making, std::mutex& mutex, std::wstring name)
        : _making(making), _mutex(mutex), _name(std::move(name))
    {
    }
    ~MakingGuard()
    {
        // The mutex is not recursive: a thread still holding it when the guard goes out of scope
        // would deadlock here.
        std::lock_guard<std::mutex> lock(_mutex);
        _making.erase(_name);
    }
    MakingGuard(const MakingGuard&) = delete;
    MakingGuard& operator=(const MakingGuard&) = delete;

private:
    std::unordered_set<std::wstring>& _making;
    std::mutex& _mutex;
    std::wstring _name;
};

}  // namespace

// Makes the texture under a name and stores it in the pool, in three stages: reserve the name
// under the lock, build with the lock released, then swap the result in under the lock. Null means
// nothing was stored, and an existing pool entry is left as it was.
std::shared_ptr<Texture> CTextureMgr::CreateCustomTexture(const NFilepath& name,
                                                          const CustomTextureDefinition& definition,
                                                          StreamLifetime lifetime)
{
    const std::wstring key = name.GetFilepathFromTop();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A definition that reaches itself (directly or through others) would recurse without end.
        if (!_making.insert(key).second) {
            ZAV_LOG_ERROR(L"[CreateCustomTexture] custom texture '{}' refers to itself", key);
            return nullptr;
        }
        const auto found = _pool.pool.find(key);
        // A name not yet in the pool counts as 1, the same as an entry only the pool holds, so
        // both may go on. One outside holder beside the pool makes 2, and the making is refused.
        const long useCount = found == _pool.pool.end() ? 1 : found->second.resource.use_count();
        if (useCount > 1) {
            // The guard does not exist yet on this path, so the name has to be taken out by hand.
            _making.erase(key);
            ZAV_LOG_WARNING(L"cannot create custom texture: '{}'. previous creation still in use. usages: {}", key,
                            useCount);
            return nullptr;
        }
    }
    // Made only after the block above has released the mutex, and before the first return that
    // relies on it for the clean-up.
    MakingGuard guard(_making, _mutex, key);
    if (definition.empty())
        return nullptr;
    // The first token picks the maker. Both run without the mutex, as the overlay one calls
    // GetResource on this same manager.
    std::shared_ptr<Texture> texture = IsRectangleDefinition(definition[0]) ? CreateZavCustomTexture_rect(definition)
                                                                            : CreateZavCustomTexture_overlay(definition);
    if (!texture)
        return nullptr;
    // Declared before the lock, so it is destroyed after the lock is released: if the old texture
    // dies here, it does so outside the mutex.
    std::shared_ptr<Texture> replaced;
    std::lock_guard<std::mutex> lock(_mutex);
    auto& entry = _pool.pool[key];
    replaced = std::move(entry.resource);
    entry.resource = texture;
    entry.lifetime = lifetime;
    _pendingUpload.store(true);
    return texture;
}

// Reads the width at index 2, the height at index 3 and the colour from index 4 on. The pixels are
// filled in main memory; no drawing takes place.
std::shared_ptr<Texture> CTextureMgr::CreateZavCustomTexture_rect(const CustomTextureDefinition& definition)
{
    if (!NHelper::checkArgsAreNumbers(definition, {2, 3}))
        return nullptr;
    const NHelper::ColourArg colour = NHelper::getColourFromArg(definition, 4);
    if (colour.failed)
        return nullptr;
    const long long width = IntegerPart(definition[2]);
    const long long height = IntegerPart(definition[3]);
    // Refused before anything is allocated: a negative side, or more bytes than a 32-bit int counts.
    if (width < 0 || height < 0 || width * height * 4 > static_cast<long long>(INT_MAX)) {
        ZAV_LOG_ERROR(L"[CreateZavCustomTexture] invalid rectangle size: {} x {}", width, height);
        return nullptr;
    }
    // No texture could hold it.
    const int limit = Gfx::Context::maxTextureSize();
    // A limit of 0 or less skips this check.
    if (limit > 0 && (width > limit || height > limit)) {
        ZAV_LOG_ERROR(L"[CreateZavCustomTexture] rectangle too large: {} x {}, beyond the graphics limit of {}", width,
                      height, limit);
        return nullptr;
    }
    const auto byte = [](float value) { return static_cast<std::uint8_t>(CoreMath::Colour::ToByte(value, false)); };
    const std::uint8_t pixel[4] = {byte(colour.colour.r), byte(colour.colour.g), byte(colour.colour.b),
                                   byte(colour.colour.a)};
    // Four bytes per pixel, so the steps of four below end exactly at the buffer's end: 2 x 3
    // gives 24 bytes and six copies.
    std::vector<std::uint8_t> pixelBuffer(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < pixelBuffer.size(); i += 4)
        std::memcpy(pixelBuffer.data() + i, pixel, 4);

    auto texture = std::make_shared<Texture>();
    texture->loadFromData(Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm,
                                         {static_cast<int>(width), static_cast<int>(height)}, std::move(pixelBuffer)));
    return texture;
}

// The first token is the base image, followed by groups of three: image, x, y. For example {a, b,
// 10, 20} draws a at (0, 0) and b over it at (10, 20).
std::shared_ptr<Texture> CTextureMgr::CreateZavCustomTexture_overlay(const CustomTextureDefinition& definition)
{
    if (definition.empty())
        return nullptr;
    // Held until the end, so the layers below draw the same base.
    const std::shared_ptr<Texture> base = GetResource(EvalZavPath(L"Images/", definition[0]), StreamLifetime::temporary);
    if (!base)
        return nullptr;
    auto texture = std::make_shared<Texture>();
    std::vector<OverlayLayer> layers;
    // The null texture pointer makes overlayTexture fetch the layer by its image text. The base
    // goes first, since the first layer gives the size when the new texture has none and is drawn
    // beneath the others.
    layers.push_back(OverlayLayer{EvaluatedText(definition[0]), nullptr, CoreMath::Vector2i(0, 0)});
    for (size_t i = 1; i < definition.size(); i += 3) {
        const int x = static_cast<int>(i + 1);
        const int y = static_cast<int>(i + 2);
        // Must pass before the two offsets are read below; one bad offset drops the whole overlay,
        // not just its layer.
        if (!NHelper::checkArgsAreNumbers(definition, {x, y})) {
            ZAV_LOG_ERROR(L"[CreateZavCustomTexture] no valid offset for indices: {} {}", x, y);
            return nullptr;
        }
        layers.push_back(OverlayLayer{EvaluatedText(definition[i]), nullptr,
                                      CoreMath::Vector2i(static_cast<int>(IntegerPart(definition[i + 1])),
                                                         static_cast<int>(IntegerPart(definition[i + 2])))});
    }
    return Texture::overlayTexture(*texture, layers) ? texture : nullptr;
}

}  // namespace zav
