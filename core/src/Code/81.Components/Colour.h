// An object's tint and opacity. Opacity multiplies down an unbroken chain of parents that hold a
// colour and starts again below a render parent; red, green and blue are never inherited.
#pragma once

#include <memory>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Colour.h"

namespace zav {

class CColour : public CComponent {
public:
    CColour() = default;
    CColour(const CColour&) = default;
    CColour& operator=(const CColour&) = default;

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CColour>(*this); }
    // "CColour" holding "_val".
    void SaveToData(pugi::xml_node& components) const override;

    // Null, after a failed check, for another element. A missing "_val" reports the colour's own
    // check and leaves opaque white.
    static std::unique_ptr<CColour> CreateFromData(const pugi::xml_node& component_node);

    // The colour to draw with: alpha 255 for a render parent (the draw pass applies its raw alpha
    // when it composes the parent's image), else the alpha scaled by the parent's drawn alpha / 255.
    CoreMath::Colour GetVal() const;
    const CoreMath::Colour& GetRawVal() const { return _val; }
    void SetRaw(const CoreMath::Colour& colour) { _val = colour; }
    void SetAlpha(float alpha) { _val.a = alpha; }

    bool operator==(const CColour& other) const { return _val == other._val; }

private:
    CoreMath::Colour _val;
};

}  // namespace zav
