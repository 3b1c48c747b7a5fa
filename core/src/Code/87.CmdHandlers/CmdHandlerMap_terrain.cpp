// A model as the walk area, and objects that stand on it: setWalkArea_Model and attachToWalkArea.
#include <span>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Terrain/Terrain.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

CommandResult Execute_setWalkArea_Model(const ParseInfo& info)
{
    if (!CPathfinderMgr::Exists()) {
        CHECK(CPathfinderMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    return CPathfinderMgr::GetInstance().setWalkArea_Model(info.tokens[1]) ? CommandResult::success
                                                                            : CommandResult::failure_error_handled;
}

CommandResult Execute_attachToWalkArea(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const int32_t offset_at = objs.token_count + 1;
    float offset = 0.0f;
    if (static_cast<size_t>(offset_at) < tokens.size() && NHelper::checkArgsAreNumbers(info.tokens, {offset_at}))
        offset = static_cast<float>(CmdHandlers::TokenToDouble(info.tokens[static_cast<size_t>(offset_at)]));
    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::PUSH);
        if (!state.HasComponent<CTransform>()) {
            ZAV_LOG_ERROR(L"cannot attach obj: '{}' to walkarea", obj->getName());
            continue;
        }
        state.AddComponent<CTerrain>(offset);
    }
    return CommandResult::success;
}

}  // namespace zav::NCommands
