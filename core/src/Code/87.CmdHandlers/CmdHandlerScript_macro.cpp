// Handlers that define macros and switch them per script. They only fill the tables; the line
// runner and the text argument apply them.
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/LineTrackVar.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Location.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// Stores key -> replacement in the table for this line; a pattern that does not compile or is too
// long is refused here, so that it never reaches a line.
CommandResult MacroDefine(const ParseInfo& info, LineTrackVar<SysVars::MacroRes>& table, bool isPattern)
{
    const std::wstring key = NHelper::RemoveQuotes(info.tokens[1]);
    const std::wstring replacement = NHelper::RemoveQuotes(info.tokens[2]);
    if (key.empty() || replacement.empty())
        return CommandResult::error_invalid_input;
    if (isPattern
        && !NHelper::patternUsable(CoreUtility::ScriptPattern(key), info.tokens[0], key,
                                   fmt::format(L"invalid macro expression. src:{}, dest:{}", key, replacement)))
        return CommandResult::failure_error_handled;
    table.getCurValMod().set(key, {replacement, CLocation().GetCreatedAt()});
    return CommandResult::success;
}

}  // namespace

CommandResult Execute_macro(const ParseInfo& info)
{
    return MacroDefine(info, CoreHelper::SysVars().macros, true);
}

CommandResult Execute_commandMacro(const ParseInfo& info)
{
    return MacroDefine(info, CoreHelper::SysVars().commandMacros, false);
}

CommandResult Execute_stringMacro(const ParseInfo& info)
{
    return MacroDefine(info, CoreHelper::SysVars().stringMacros, true);
}

CommandResult Execute_macroApply(const ParseInfo& info)
{
    // The switch belongs to the script whose line this is; a key trigger or an engine event has none.
    if (auto refused = CmdHandlers::RequireScriptLine())
        return *refused;
    Parser* parser = CParserMgr::GetInstance().CurParser_Parsing_Optional();
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    parser->using_macros.setCurVal(NHelper::isTrueToken(info.tokens[1]));
    return CommandResult::success;
}

}  // namespace zav::NCommands
