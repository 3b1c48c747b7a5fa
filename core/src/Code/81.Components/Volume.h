// A media object's volume, changed by the volume tween.
#pragma once

#include <memory>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class CVolume : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CVolume>(*this); }
    // "CVolume" with "val".
    void SaveToData(pugi::xml_node& components) const override;

    // Null, after a failed check, for another element; a missing "val" reads as 0.
    static std::unique_ptr<CVolume> CreateFromData(const pugi::xml_node& component_node);

    bool operator==(const CVolume& other) const { return val == other.val; }

    float val = 0.0f;
};

}  // namespace zav
