// Handlers of the text commands.
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

namespace zav::NCommands {

namespace {

// Only a change is written, so reading on leaves no history entry of the user variables behind.
void SwitchUserVarOff(SysVars& sys, const wchar_t* name)
{
    const auto& current = sys.user_vars.getCurVal().el;
    if (const auto found = current.find(name); found != current.end() && !found->second.GetBool())
        return;
    auto& vars = sys.user_vars.getCurValMod().el;
    const auto [entry, created] = vars.try_emplace(name, false, VNVarRange::SYSTEM);
    if (!created)
        entry->second.SetFromBool(false);
}

}  // namespace

CommandResult Execute_textReadNormal(const ParseInfo&)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    SysVars& sys = CoreHelper::SysVars();
    sys.sysTextReadMethod = TextReadMethod::normal;
    SwitchUserVarOff(sys, L"vn_sysTextSkipOn");
    SwitchUserVarOff(sys, L"vn_sysTextAutoOn");
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        CParserMgr::GetInstance().MainParser()->UpdateSkipRange();
    return CommandResult::success;
}

}  // namespace zav::NCommands
