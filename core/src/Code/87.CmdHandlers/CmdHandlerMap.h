// What the map commands share: standing a new tile object on a cell of the walk area as a child of
// it, and the tile moves along one axis.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Code/80.Obj/00/NType.h"
#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/90.Utility/Vector.h"

namespace zav {
class NObj;
}

namespace zav::CmdHandlers {

// A tile sprite or tile character that a command made, and where it goes.
struct TileObjPlacement {
    std::shared_ptr<NObj> obj;
    // The older object of the same name, ended once the new one stands.
    std::shared_ptr<NObj> older;
    CoreMath::Vector2i cell;
    CoreMath::Vector2i offset;
    int32_t layer = 0;
    int32_t camera = 0;
    bool hidden = false;
};

// True while a walk area is bound; else false after the error "walk area does not exist".
bool RequireWalkArea();

// Stands the object on the cell's centre (shifted by its offset) at the layer, ends the older one and
// makes it a child of the walk area: 0, else 12.
CommandResult PlaceTileObj(const TileObjPlacement& placement);

// tileMoveX (along_x) and tileMoveY.
CommandResult HandleTileMove(const ParseInfo& info, bool along_x);

}  // namespace zav::CmdHandlers
