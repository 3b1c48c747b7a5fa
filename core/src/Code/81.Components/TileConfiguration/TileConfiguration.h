// How an object walks cell by cell on the walk area: the cell it stands on, the cells still to walk
// and the command line run when a walk ends. The tile-move tweens advance it.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CTileConfiguration : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CTileConfiguration>(*this); }

    const CoreMath::Vector2i& GetCurrentTile() const { return _current_tile_x_y; }
    void SetCurrentTile(const CoreMath::Vector2i& cell) { _current_tile_x_y = cell; }
    // Queues the stored command, if any, as a temporary line on behalf of the owner; it stays stored.
    void ExecuteCommandAfterMovement();

    // Column x and row y of each cell; the front is the next cell.
    std::deque<CoreMath::Vector2i> _destination_route;
    CoreMath::Vector2i _current_tile_x_y;
    std::wstring _command_after_movement;
};

}  // namespace zav
