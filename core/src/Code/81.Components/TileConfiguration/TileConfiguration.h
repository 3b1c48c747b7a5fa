// How an object walks cell by cell on the walk area: the cell it stands on, the cells still to walk,
// which way it faces, how far its centre sits from its cell's centre and the command line run when
// a walk ends. The tile-move tweens and the tile commands advance it.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CTileConfiguration : public CComponent {
public:
    // Facing values.
    enum Direction : int32_t { none = 0, left = 1, right = 2, up = 3, down = 4 };

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CTileConfiguration>(*this); }
    void SaveToData(pugi::xml_node& components) const override;
    // A "CTileConfiguration" element; null after a failed check for another element or a route
    // child not named "node".
    static std::unique_ptr<CTileConfiguration> CreateFromData(const pugi::xml_node& component_node);

    const CoreMath::Vector2i& GetCurrentTile() const { return _current_tile_x_y; }
    void SetCurrentTile(const CoreMath::Vector2i& cell) { _current_tile_x_y = cell; }
    // Queues the stored command, if any, as a temporary line on behalf of the owner; it stays stored.
    void ExecuteCommandAfterMovement();

    bool operator==(const CTileConfiguration& other) const;

    // Column x and row y of each cell; the front is the next cell.
    std::deque<CoreMath::Vector2i> _destination_route;
    int32_t _direction = none;
    // Pixels from the cell's centre to the object's centre.
    CoreMath::Vector2i _offset_from_tile_center;
    CoreMath::Vector2i _current_tile_x_y;
    std::wstring _command_after_movement;
    // The walk's line, for the command's messages (ParseInfo::made_at).
    std::wstring _command_after_movement_made_at;
};

}  // namespace zav
