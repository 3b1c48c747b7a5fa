// Handlers of the dialog commands: setDialogScript, dialog and dialogResult.
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/UI/Dialog/NDialog.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlerUI.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"

namespace zav::NCommands {

CommandResult Execute_setDialogScript(const ParseInfo& info)
{
    const NFilepath path = EvalZavPath(L"Scripts/", CVarParserMgr::EvaluateArgument(info.tokens[1]));
    CoreHelper::SysVars().sysMsgboxScript.setCurVal(path);
    return CommandResult::success;
}

CommandResult Execute_dialog(const ParseInfo& info)
{
    if (const std::optional<CommandResult> refused = CmdHandlers::RequirePlayMode())
        return *refused;
    const bool scriptExists = CoreHelper::doesSysMsgScriptExist();
    if (!scriptExists)
        ZAV_LOG_ERROR(L"[CCommandMgr::ExecuteMessageBox] messagebox does not exist. continue");
    const std::shared_ptr<Parser> source =
        CParserMgr::Exists() ? CParserMgr::GetInstance().GetParserWithUniqueId_Optional(info.source_parser_unique_id)
                             : nullptr;
    if (!source) {
        ZAV_LOG_ERROR(L"source parser no longer exists. source parser unique_id: '{}'", info.source_parser_unique_id);
        return CommandResult::failure_error_handled;
    }
    const NFilepath& dialogScript = CoreHelper::SysVars().sysMsgboxScript.getCurVal();
    if (source->getCurScriptFilepath() == dialogScript) {
        ZAV_LOG(L"[CCommandMgr::ExecuteMessageBox] messagebox script already running. return.");
        return CommandResult::failure_no_error;
    }
    // Without a dialog script there is nothing to fetch: the line goes on as answered yes.
    if (scriptExists) {
        if (const std::optional<CommandResult> fetching =
                CStreamLoadMgr::CommandTriggerFetchResource_IfNeeded(dialogScript, StreamLifetime::temporary,
                                                                     CStreamLoadMgr::GetPath::data_dir))
            return *fetching;
    }
    const std::wstring message = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    const std::wstring command = ParseHandler::JoinTokensFrom(info.tokens, 2);
    if (!NDialog::Exists())
        NDialog::Create();
    return NDialog::GetInstance().Create(message, command, source->unique_id, scriptExists) ? CommandResult::success
                                                                               : CommandResult::failure_error_handled;
}

CommandResult Execute_dialogResult(const ParseInfo& info)
{
    if (const std::optional<CommandResult> refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!NDialog::Exists())
        NDialog::Create();
    NDialog::GetInstance().FinishImmediate(info.tokens[1] == L"yes" ? 1 : 2);
    return CommandResult::success;
}

}  // namespace zav::NCommands
