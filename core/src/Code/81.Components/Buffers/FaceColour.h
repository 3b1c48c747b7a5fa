// A two-stop colour gradient down a glyph: colour0 from the glyph's top row to the stop (a fraction
// of its height), then blending towards colour1 at its bottom row. Used for glyph fills, text
// shadows and the text box's colour settings.
#pragma once

#include <pugixml.hpp>

#include "Code/90.Utility/Colour.h"

namespace zav {

struct FaceColour {
    // Opaque black down to the bottom: the default text-shadow colour.
    FaceColour() = default;
    FaceColour(const CoreMath::Colour& c0, float stop, const CoreMath::Colour& c1)
        : colour0(c0), colour0_stop(stop), colour1(c1)
    {
    }
    // One colour over the whole glyph.
    static FaceColour Solid(const CoreMath::Colour& colour) { return FaceColour(colour, 1.0f, colour); }

    // Both colours' alphas multiplied by factor.
    FaceColour WithAlphaFactor(float factor) const;

    // Appends a child "colour0", the attribute "colour0_stop" and a child "colour1".
    void SaveToData(pugi::xml_node node) const;
    // Starts from white, stop 1.0, white; a missing colour child fails the colour reader's check and
    // stays white, a missing stop reads as 0.0.
    static FaceColour CreateFromData(const pugi::xml_node& node);

    bool operator==(const FaceColour&) const = default;

    CoreMath::Colour colour0 = CoreMath::Colour::Black;
    // 0 to 1.
    float colour0_stop = 1.0f;
    CoreMath::Colour colour1 = CoreMath::Colour::White;
};

}  // namespace zav
