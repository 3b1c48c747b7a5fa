// Handlers of the brace lines, key triggers and the input lock of the current screen space.
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Location.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// Braces are accepted only from a script line, so that a script may write them.
CommandResult KeyBraceLine(const ParseInfo& info)
{
    if (CParserMgr::Exists() && CParserMgr::GetInstance().GetParserWithUniqueId_Optional(info.source_parser_unique_id))
        return CommandResult::success;
    return CommandResult::error_invalid_input;
}

CommandResult KeyBind(const ParseInfo& info, KeyState state)
{
    if (!CInputMgr::Exists())
        return CommandResult::failure_error_handled;
    CInputMgr::TriggerRecord record;
    // Stored as written; the line is evaluated only when the trigger runs.
    record.trigger_function = NHelper::RemoveQuotes(ParseHandler::JoinTokensFrom(info.tokens, 2));
    record.created_at = CLocation().GetCreatedAt();
    return CInputMgr::GetInstance().AddTrigger(info.tokens[1], state, record) ? CommandResult::success
                                                                              : CommandResult::failure_error_handled;
}

}  // namespace

CommandResult Execute_blockStart(const ParseInfo& info) { return KeyBraceLine(info); }
CommandResult Execute_blockEnd(const ParseInfo& info) { return KeyBraceLine(info); }

CommandResult Execute_keyTriggerReset(const ParseInfo&)
{
    if (CInputMgr::Exists())
        CInputMgr::GetInstance().ClearTriggers();
    return CommandResult::success;
}

CommandResult Execute_keyDown(const ParseInfo& info) { return KeyBind(info, KeyState::down); }
CommandResult Execute_keyUp(const ParseInfo& info) { return KeyBind(info, KeyState::up); }
CommandResult Execute_keyPress(const ParseInfo& info) { return KeyBind(info, KeyState::pressed); }

CommandResult Execute_keyTriggersActive(const ParseInfo&) { return CommandResult::error_deprecated; }

CommandResult Execute_inputLock(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    CoreHelper::SysVars().input_locked.getCurValMod().value() = NHelper::isTrueToken(info.tokens[1]);
    return CommandResult::success;
}

}  // namespace zav::NCommands
