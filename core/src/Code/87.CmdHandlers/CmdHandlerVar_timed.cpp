// Handlers of the variable commands that act over time or in rounds: varChange eases a number
// variable to a value, forRun runs a line once for each number of a range, varChecker watches an
// expression through a checker object.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/System/VarChecker/NVarChecker.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// A range this long would queue that many lines in one call.
constexpr std::int64_t kMaxForRunRounds = 10000;

// The line's own script variable first, then the user variables; null when neither holds the name.
const VNVar* FindVariable(const std::wstring& name, const ParseInfo& info)
{
    if (const std::shared_ptr<Parser> parser = CmdHandlers::SourceParser(info)) {
        const Parser::Vars& vars = parser->_script_vars.getCurVal();
        if (const auto found = vars.find(name); found != vars.end())
            return &found->second;
    }
    if (!CoreHelper::SysVars_Exists())
        return nullptr;
    const auto& vars = CoreHelper::SysVars().user_vars.getCurVal().el;
    const auto found = vars.find(name);
    return found != vars.end() ? &found->second : nullptr;
}

}  // namespace

CommandResult Execute_varChange(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 3 || !NHelper::checkArgsAreNumbers(tokens, {2}))
        return CommandResult::error_invalid_input;
    const std::span<const std::wstring> view(tokens);
    const CTweenHelper::DurationToken duration = CTweenHelper::getDurationFromToken(view, 3);
    const CTweenHelper::MethodToken method =
        CTweenHelper::getTweenMethodFromToken(tokens.back(), duration.duration, TweenType::VarChange);

    const std::wstring name = NHelper::RemoveQuotes(tokens[1]);
    const VNVar* var = FindVariable(name, info);
    if (!var || !var->value) {
        ZAV_LOG_ERROR(L"var: '{}' does not exist", name);
        return CommandResult::failure_error_handled;
    }
    if (!var->value->IsNumber()) {
        ZAV_LOG_ERROR(L"var: '{}' type is not a number", name);
        return CommandResult::failure_error_handled;
    }
    if (!CTweenMgr::Exists()) {
        CHECK(CTweenMgr::Exists());
        return CommandResult::failure_error_handled;
    }

    const auto value = static_cast<float>(CmdHandlers::TokenToDouble(tokens[2]));
    const auto current = static_cast<float>(var->value->number);
    const float destination = NHelper::checkStringEndsInTwo(tokens[0]) ? current + value : value;
    TweenInfo tween(name, TweenType::VarChange, method.method, duration.duration, {current}, {destination}, false);
    CTweenMgr::GetInstance().pushExternalTween(tween);
    return CommandResult::success;
}

CommandResult Execute_forRun(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequireScriptLine())
        return *refused;
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 4 || !NHelper::checkArgsAreWholeNumbers(tokens, {1, 2}))
        return CommandResult::error_invalid_input;
    const std::wstring command =
        NHelper::RemoveQuotes(NHelper::joinWithSpaces(std::vector<std::wstring>(tokens.begin() + 3, tokens.end())));
    const std::int64_t first = CmdHandlers::TokenToInt(tokens[1]);
    const std::int64_t last = CmdHandlers::TokenToInt(tokens[2]);
    if (first >= last)
        return CommandResult::error_invalid_input;
    const std::int64_t rounds = last - first + 1;
    if (rounds > kMaxForRunRounds) {
        ZAV_LOG_ERROR(L"forRun: {} rounds is more than {}", rounds, kMaxForRunRounds);
        return CommandResult::error_invalid_input;
    }

    const int32_t source = CParserMgr::GetInstance().CurParser_Parsing_Optional()->unique_id;
    for (std::int64_t i = first; i <= last; ++i) {
        // Formatted first, so "{{" in the command is a brace by the time the line is evaluated.
        const std::wstring line = CVarParserMgr::GetInstance().EvaluateLine(NHelper::formatWithOneValue(command, i));
        ParseHandler::RunAsTemporary(ParseHandler::ParseInfo::CreateFromLine(line, ParseType::non_script), source, true);
    }
    return CommandResult::success;
}

CommandResult Execute_varChecker(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 4)
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::var_checker}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    const std::shared_ptr<NVarChecker> checker =
        NVarChecker::Create(name, tokens[2], ParseHandler::JoinTokensFrom(tokens, 3));
    const CommandResult result = CmdHandlers::ReplaceAndAdd(older.foundEntity, checker);
    // Only a checker the scene took runs its command.
    if (result == CommandResult::success)
        checker->RunWithCurrentValue();
    return result;
}

}  // namespace zav::NCommands
