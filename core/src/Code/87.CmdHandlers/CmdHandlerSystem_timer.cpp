// Handlers of timers and of the voice play type: timer makes a timer object that runs a line after a
// duration, voicePlayType chooses how a voice ends when its text line is left and keeps the choice
// in the player's settings.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/System/Timer/NTimer.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

CommandResult Execute_timer(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 3)
        return CommandResult::error_invalid_input;
    // timer8: a repeating timer at the fixed period of the onUpdate option.
    const bool everyUpdate = !tokens[0].empty() && tokens[0].back() == L'8';
    const std::wstring expression = everyUpdate ? CCommandHelper::GetCmdOption(L"onUpdate") : tokens[2];
    const std::optional<double> duration = NTimer::DurationOf(expression);
    if (!duration)
        return CommandResult::error_invalid_input;
    const bool repeat = everyUpdate || CCommandHelper::tokenIsCmdOption(tokens, 3, L"repeat");
    const size_t commandStart = everyUpdate ? 2 : (repeat ? 4 : 3);

    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::timer}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    // The name is checked before the older timer ends: a refused one leaves it running.
    return CmdHandlers::ReplaceAndAdd(
        older.foundEntity,
        NTimer::Create(name, repeat, expression, *duration, ParseHandler::JoinTokensFrom(tokens, commandStart)));
}

CommandResult Execute_voicePlayType(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 2 || !NHelper::checkStringIsNumber(tokens[1]))
        return CommandResult::error_invalid_input;

    SysVars& sys = CoreHelper::SysVars();
    // From the value read at start each time: a fade-out not given is the default one, not the
    // one an earlier line chose.
    sys.sysVoicePlayConfig.setCurVal(sys.sysVoicePlayConfig.getDefaultVal());
    SysVars::VoicePlayConfig& config = sys.sysVoicePlayConfig.getCurValMod();
    config.method = static_cast<VoicePlayMethod>(static_cast<uint8_t>(CmdHandlers::TokenToInt(tokens[1])));
    if (tokens.size() > 2 && NHelper::checkStringIsNumber(tokens[2]))
        config.fadeout_ms = CmdHandlers::TokenToInt(tokens[2]);
    const SysVars::VoicePlayConfig chosen = config;
    // Publishes "vn_sysVoicePlayType" now rather than at the next step.
    sys.Update(0.0);

    const std::shared_ptr<NHelperXML::XmlAutoSave> config_ = NHelperXML::getConfigSettings_autoSave();
    if (!config_) {
        CHECK(config_);
        return CommandResult::failure_error_handled;
    }
    NHelperXML::setAttribute(config_->gameSettings, L"vn_sysVoicePlayType", static_cast<int>(chosen.method));
    NHelperXML::setAttribute(config_->gameSettings, L"vn_sysVoicePlayType_extra", static_cast<int>(chosen.fadeout_ms));
    return CommandResult::success;
}

}  // namespace zav::NCommands
