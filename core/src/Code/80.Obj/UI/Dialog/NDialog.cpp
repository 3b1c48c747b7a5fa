#include "Code/80.Obj/UI/Dialog/NDialog.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlerScript.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Platform/Console.h"

namespace zav {

bool NDialog::Create(const std::wstring& message, const std::wstring& commandLine, int32_t sourceParserId,
                     bool scriptExists)
{
    if (_active || !CoreMgr::Exists())
        return true;
    _on_yes = [sourceParserId, commandLine] {
        ParseHandler::RunAsTemporary(ParseHandler::ParseInfo::CreateFromLine(L"NDialog", commandLine), sourceParserId,
                                     false);
    };
    if (!scriptExists) {
        Console::Error{} << "[NDialog] dialog script does not exist. continue. ";
        // Counts as answered yes; the line runs once.
        const std::function<void()> yes = std::move(_on_yes);
        _on_yes = nullptr;
        yes();
        return true;
    }

    SysVars& vars = CoreHelper::SysVars();
    vars.user_vars.getCurValInPlace().el.insert_or_assign(L"vn_msg_str", VNVar(message, VNVarRange::TEMP_LOCAL));

    const std::wstring path = vars.sysMsgboxScript.getCurVal().GetFilepathFromTop();
    ParseInfo line = ParseInfo::CreateFromLine(fmt::format(L"script {}", path));
    line.parse_type = ParseType::non_script;
    line.source_parser_unique_id = sourceParserId;
    const NCommands::ScriptStart started = NCommands::Handle_script(line, ScriptType::MAIN_STACK_SCRIPT);
    if (started.result != CommandResult::success) {
        ZAV_LOG_ERROR(L"dialog script: {} could not be run.", path);
        return false;
    }
    _parser_unique_id = started.uniqueId;
    if (CParserMgr::Exists()) {
        const std::shared_ptr<Parser> parser =
            CParserMgr::GetInstance().GetParserWithUniqueId_Optional(started.uniqueId);
        _active = parser && !parser->IsFinished();
    }
    return true;
}

void NDialog::FinishImmediate(uint8_t result)
{
    CLogMgr::Log(CLogMgr::normal, std::wstring(L"\nNDialog::FinishImmediate"));
    // Taken first: the line may start another dialog, or end the game.
    std::function<void()> yes = std::move(_on_yes);
    _on_yes = nullptr;
    const int32_t parserId = _parser_unique_id;
    _active = false;
    _parser_unique_id = -1;
    if (result == 1 && yes)
        yes();
    if (!CParserMgr::Exists())
        return;
    const std::shared_ptr<Parser> parser = CParserMgr::GetInstance().GetParserWithUniqueId_Optional(parserId);
    if (parser && parser->getParserState() == ParserState::WAIT_MSGBOXSEL) {
        CLogMgr::Log(CLogMgr::normal, std::wstring(L"WAIT_MSGBOXSEL COMPLETE: RELEASING WAIT_MSGBOXSEL \n"));
        parser->setParserState(ParserState::PARSE_CONT);
    }
}

void NDialog::ClearIfTracking()
{
    if (!CoreHelper::CoreVars().gameplaymode.load())
        _active = false;
}

}  // namespace zav
