/*
 * Turns the command stored for the end of a walk into a temporary script line run in the owner's
 * name.
 */
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"

#include <utility>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

void CTileConfiguration::ExecuteCommandAfterMovement()
{
    if (_command_after_movement.empty())
        return;
    NObj* owner = Is_InsideContainer() ? GetContainer()->GetOwnerObj() : nullptr;
    if (!owner) {
        // This repeats the failed condition so that it is reported; the command cannot run without
        // an owner's name.
        CHECK(Is_InsideContainer() && GetContainer()->GetOwnerObj());
        return;
    }
    if (!CParserMgr::Exists())
        return;
    ParseHandler::ParseInfo info = ParseHandler::ParseInfo::CreateFromLine(owner->getName(), _command_after_movement);
    // Messages then point to the walk's line.
    info.made_at = _command_after_movement_made_at;
    ParseHandler::RunAsTemporary(std::move(info));
}

}  // namespace zav
