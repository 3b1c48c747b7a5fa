// What the collider commands share: a collider of one walk-area cell, made by colliderTile and, for
// every wall of a layer, by addColliderTileLayer.
#pragma once

#include <cstdint>
#include <string>

#include "Code/88.Managers/CommandMgr/CommandResult.h"

namespace zav::CmdHandlers {

// A new collider of that name in the group on cell (column, row) of the bound walk area, as its
// child: 0, else 12. The caller has checked the walk area and the name.
CommandResult PlaceColliderTile(const std::wstring& name, const std::wstring& group, int32_t column, int32_t row);

}  // namespace zav::CmdHandlers
