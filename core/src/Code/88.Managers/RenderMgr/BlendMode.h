// How an object's pixels combine with the target: the six GL blend settings, and the named presets
// the blendMode command selects. A plain value; applying it to GL is the render manager's work.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zav {

// The GL enumeration values the presets use, as GL defines them.
namespace NBlendGL {
inline constexpr uint32_t ZERO = 0;
inline constexpr uint32_t ONE = 1;
inline constexpr uint32_t SRC_ALPHA = 0x0302;
inline constexpr uint32_t ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr uint32_t DST_COLOR = 0x0306;
inline constexpr uint32_t FUNC_ADD = 0x8006;
}  // namespace NBlendGL

struct BlendMode {
    // Default: the preset "BlendAlpha".
    uint32_t rgbSrcFactor = NBlendGL::SRC_ALPHA;
    uint32_t rgbDstFactor = NBlendGL::ONE_MINUS_SRC_ALPHA;
    uint32_t rgbEquation = NBlendGL::FUNC_ADD;
    uint32_t alphaSrcFactor = NBlendGL::ONE;
    uint32_t alphaDstFactor = NBlendGL::ONE_MINUS_SRC_ALPHA;
    uint32_t alphaEquation = NBlendGL::FUNC_ADD;

    constexpr bool operator==(const BlendMode&) const = default;

    // Whether drawing over an opaque pixel leaves it opaque, whatever the drawn alpha: what is drawn
    // straight into a picture then equals what compositing it back over that picture would give.
    constexpr bool KeepsOpaque() const
    {
        if (alphaEquation != NBlendGL::FUNC_ADD)
            return false;
        return alphaDstFactor == NBlendGL::ONE ||
               (alphaSrcFactor == NBlendGL::ONE && alphaDstFactor == NBlendGL::ONE_MINUS_SRC_ALPHA);
    }

    static constexpr BlendMode BlendAlpha() { return BlendMode(); }
    // A plain overwrite: used to copy pictures between targets.
    static constexpr BlendMode BlendNone()
    {
        return {NBlendGL::ONE, NBlendGL::ZERO, NBlendGL::FUNC_ADD, NBlendGL::ONE, NBlendGL::ZERO, NBlendGL::FUNC_ADD};
    }
};

struct BlendPreset {
    std::wstring_view name;
    BlendMode mode;
};

// "BlendAlpha", "BlendAdd", "BlendMultiply", "BlendNone", "BlendScreen", in that order.
std::span<const BlendPreset> BlendPresets();
// The preset of that exact word, or nothing.
std::optional<BlendMode> FindBlendPreset(std::wstring_view name);

}  // namespace zav
