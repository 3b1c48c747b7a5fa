#include "Code/81.Components/TileConfiguration/TileConfiguration.h"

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
        CHECK(Is_InsideContainer() && GetContainer()->GetOwnerObj());
        return;
    }
    if (CParserMgr::Exists())
        ParseHandler::RunAsTemporary(ParseHandler::ParseInfo::CreateFromLine(owner->getName(), _command_after_movement));
}

}  // namespace zav
