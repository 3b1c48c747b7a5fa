// The tile configuration in saves: route, facing, offset, current cell and the command after a walk.
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

// Scalars become attributes, while the route and the two vectors become child elements.
// CreateFromData repeats the same literals, so both must change together.
void CTileConfiguration::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CTileConfiguration");
    pugi::xml_node route = NHelperXML::appendChild(node, L"destination_route");
    // Cells are written front to back and read back with emplace_back, so the next cell to walk is
    // again at the front. An empty route still gets its element.
    for (const CoreMath::Vector2i& cell : _destination_route)
        cell.SaveToData(NHelperXML::appendChild(route, L"node"));
    // The facing is stored as its number, so renumbering Direction would change the meaning of
    // existing saves.
    NHelperXML::appendAttribute(node, L"direction", static_cast<int>(_direction));
    _offset_from_tile_center.SaveToData(NHelperXML::appendChild(node, L"offset_from_tile_center"));
    _current_tile_x_y.SaveToData(NHelperXML::appendChild(node, L"current_tile_x_y"));
    NHelperXML::appendAttribute(node, L"command_after_movement", _command_after_movement);
    // Left out when empty; a missing attribute reads back as empty text, so the round trip still
    // compares equal.
    if (!_command_after_movement_made_at.empty())
        NHelperXML::appendAttribute(node, L"command_after_movement_made_at", _command_after_movement_made_at);
}

std::unique_ptr<CTileConfiguration> CTileConfiguration::CreateFromData(const pugi::xml_node& component_node)
{
    const std::wstring name = NHelperXML::name(component_node);
    if (name != L"CTileConfiguration") {
        CHECK_FAILED("component_node.name() == \"CTileConfiguration\"", name);
        return nullptr;
    }
    auto component = std::make_unique<CTileConfiguration>();
    for (const pugi::xml_node& cell : NHelperXML::childNamed(component_node, L"destination_route").children()) {
        const std::wstring cell_name = NHelperXML::name(cell);
        // One foreign child rejects the whole component; the cells read so far are freed with it.
        if (cell_name != L"node") {
            CHECK_FAILED("child.name() == \"node\"", cell_name);
            return nullptr;
        }
        // The cells are read by attribute name here, so these names must match what
        // Vector2i::SaveToData writes.
        component->_destination_route.emplace_back(NHelperXML::attributeInt(cell, L"x"),
                                                   NHelperXML::attributeInt(cell, L"y"));
    }
    component->_direction = NHelperXML::attributeInt(component_node, L"direction");
    component->_offset_from_tile_center.LoadFromData(
        NHelperXML::childNamed(component_node, L"offset_from_tile_center"));
    component->_current_tile_x_y.LoadFromData(NHelperXML::childNamed(component_node, L"current_tile_x_y"));
    component->_command_after_movement = NHelperXML::attributeText(component_node, L"command_after_movement");
    component->_command_after_movement_made_at =
        NHelperXML::attributeText(component_node, L"command_after_movement_made_at");
    return component;
}

// Route order counts: the same cells in another order compare unequal. A field added to the class
// has to be added here and to both save functions.
bool CTileConfiguration::operator==(const CTileConfiguration& other) const
{
    return _destination_route == other._destination_route && _direction == other._direction &&
           _offset_from_tile_center == other._offset_from_tile_center &&
           _current_tile_x_y == other._current_tile_x_y && _command_after_movement == other._command_after_movement &&
           _command_after_movement_made_at == other._command_after_movement_made_at;
}

}  // namespace zav
