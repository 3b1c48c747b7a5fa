// Keeps its object standing on the terrain of a model walk area: once per drawn frame the path
// finder moves the object so that the centre of its bounds, lowered by the offset, lies on the
// surface. Without a model walk area it does nothing.
#pragma once

#include <memory>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class CTerrain : public CComponent {
public:
    CTerrain() = default;
    explicit CTerrain(float height_offset) : _height_offset(height_offset) {}

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CTerrain>(*this); }
    // A "CTerrain" element with the offset.
    void SaveToData(pugi::xml_node& components) const override;
    // The terrain snap.
    void Update_Last() override;

    // A "CTerrain" element; the offset is 0 when the save has none. Null after a failed check for
    // another element.
    static std::unique_ptr<CTerrain> CreateFromData(const pugi::xml_node& component_node);

    float _height_offset = 0.0f;
};

}  // namespace zav
