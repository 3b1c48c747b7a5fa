/*
 * Holds a fixed table of named blend settings that callers can list in order or search for a copy
 * by name.
 */
#include "Code/88.Managers/RenderMgr/BlendMode.h"

#include <array>

namespace zav {

namespace {

using namespace NBlendGL;

// Built at compile time, so the span that BlendPresets hands out stays valid for the whole run.
constexpr std::array<BlendPreset, 5> kPresets{{
    {L"BlendAlpha", BlendMode::BlendAlpha()},
    {L"BlendAdd", {SRC_ALPHA, ONE, FUNC_ADD, ONE, ONE, FUNC_ADD}},
    {L"BlendMultiply", {DST_COLOR, ZERO, FUNC_ADD, DST_COLOR, ZERO, FUNC_ADD}},
    {L"BlendNone", BlendMode::BlendNone()},
    // Not the textbook screen blend: this combination is what scripts have always got.
    {L"BlendScreen", {SRC_ALPHA, ONE, FUNC_ADD, SRC_ALPHA, ONE_MINUS_SRC_ALPHA, FUNC_ADD}},
}};

}  // namespace

std::span<const BlendPreset> BlendPresets() { return kPresets; }

std::optional<BlendMode> FindBlendPreset(std::wstring_view name)
{
    for (const BlendPreset& preset : kPresets) {
        // Compares the complete word, case included: "blendadd" does not find "BlendAdd".
        if (preset.name == name)
            return preset.mode;
    }
    return std::nullopt;
}

}  // namespace zav
