// Handlers that treat variables as a whole: erasing by name or pattern, clearing the tables, and
// handing the GLOBAL and SYSTEM variables to the save-game manager.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

using EraseVarTable = std::unordered_map<std::wstring, VNVar>;

// The names of the table that the token selects: every whole-name match of a pattern, or the one
// name itself. None when the pattern is too costly for a name.
std::optional<std::vector<std::wstring>> EraseSelect(const EraseVarTable& table, const std::wstring& name,
                                                     const CoreUtility::ScriptPattern* pattern)
{
    std::vector<std::wstring> selected;
    if (!pattern) {
        if (table.contains(name))
            selected.push_back(name);
        return selected;
    }
    for (const auto& entry : table) {
        switch (pattern->MatchWhole(entry.first)) {
        case CoreUtility::ScriptPattern::Result::match:
            selected.push_back(entry.first);
            break;
        case CoreUtility::ScriptPattern::Result::tooCostly:
        case CoreUtility::ScriptPattern::Result::outputTooLong:
            return std::nullopt;
        case CoreUtility::ScriptPattern::Result::noMatch:
            break;
        }
    }
    return selected;
}

// Script code may not remove what the engine publishes or the player's settings.
bool EraseIsProtected(VNVarRange range)
{
    return range == VNVarRange::SYSTEM || range == VNVarRange::SYSTEM_NON_MODIFIABLE;
}

// Which user variables each clearVars option keeps. The engine's own values are kept by every
// option: no script can make them again.
bool EraseClearKeeps(int32_t option, VNVarRange range)
{
    if (range == VNVarRange::SYSTEM_NON_MODIFIABLE || range == VNVarRange::SYSTEM)
        return true;
    return range == VNVarRange::GLOBAL && option != 2;
}

}  // namespace

CommandResult Execute_eraseVars(const ParseInfo& info)
{
    if (!CoreHelper::SysVars_Exists() || !CVarParserMgr::Exists()) {
        CHECK(CoreHelper::SysVars_Exists() && CVarParserMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    const bool regexMode = !info.tokens.empty() && NHelper::checkStringEndsInTwo(info.tokens.front());
    // A line from a key trigger or an engine event reaches the user variables alone.
    Parser* parser = CParserMgr::Exists() ? CParserMgr::GetInstance().CurParser_Parsing_Optional() : nullptr;
    EraseVarTable* scriptVars = parser ? &parser->_script_vars.getCurValMod() : nullptr;
    EraseVarTable& userVars = CoreHelper::SysVars().user_vars.getCurValMod().el;

    for (size_t i = 1; i < info.tokens.size(); ++i) {
        std::wstring name = info.tokens[i];
        const bool listGoesOn = !name.empty() && name.back() == L',';
        if (listGoesOn)
            name.pop_back();
        name = CVarParserMgr::GetInstance().EvaluateBrackets(NHelper::RemoveQuotes(name), true);

        std::optional<CoreUtility::ScriptPattern> pattern;
        if (regexMode) {
            pattern.emplace(name);
            if (!NHelper::patternUsable(*pattern, info.tokens.front(), name,
                                        fmt::format(L"invalid regex: '{}'", name)))
                return CommandResult::error_invalid_input;
        }
        const CoreUtility::ScriptPattern* selector = pattern ? &*pattern : nullptr;
        auto select = [&](const EraseVarTable& table) {
            std::optional<std::vector<std::wstring>> selected = EraseSelect(table, name, selector);
            if (!selected)
                ZAV_LOG_ERROR(L"{}", CoreUtility::ScriptPattern::TooCostlyText(info.tokens.front(), name));
            return selected;
        };

        const std::optional<std::vector<std::wstring>> userSelected = select(userVars);
        if (!userSelected)
            return CommandResult::failure_error_handled;
        bool erasedUserVar = false;
        for (const std::wstring& selected : *userSelected) {
            const auto found = userVars.find(selected);
            if (EraseIsProtected(found->second.range)) {
                ZAV_LOG_ERROR(L"cannot delete var: '{}' with range: '{}'", selected,
                              GetVNVarRangeString(found->second.range));
                return CommandResult::failure_error_handled;
            }
            userVars.erase(found);
            erasedUserVar = true;
        }
        if (!regexMode && erasedUserVar)
            continue;

        if (scriptVars) {
            const std::optional<std::vector<std::wstring>> scriptSelected = select(*scriptVars);
            if (!scriptSelected)
                return CommandResult::failure_error_handled;
            for (const std::wstring& selected : *scriptSelected)
                scriptVars->erase(selected);
        }
        if (!listGoesOn)
            return CommandResult::success;
    }
    return CommandResult::success;
}

CommandResult Execute_clearVars(const ParseInfo& info)
{
    int32_t option = 0;
    if (info.tokens.size() == 2 && NHelper::checkArgsAreNumbers(info.tokens, {1}))
        option = CmdHandlers::TokenToInt(info.tokens[1]);
    if (option != 0 && !CoreHelper::CoreVars().gameplaymode)
        return CommandResult::failure_app_mode_only;
    // Any other number would drop the SYSTEM variables, which no script can make again; the next
    // close would then write the player's settings without them.
    if (option < 0 || option > 2)
        return CommandResult::error_invalid_input;
    if (!CoreHelper::SysVars_Exists()) {
        CHECK(CoreHelper::SysVars_Exists());
        return CommandResult::failure_error_handled;
    }

    if (CParserMgr::Exists())
        for (const std::shared_ptr<Parser>& parser : CParserMgr::GetInstance().GetParsers())
            parser->_script_vars.setCurVal(parser->_script_vars.getDefaultVal());

    LineTrackVar<SysVars::UserVars>& userVars = CoreHelper::SysVars().user_vars;
    SysVars::UserVars kept;
    for (const auto& entry : userVars.getCurVal().el)
        if (EraseClearKeeps(option, entry.second.range))
            kept.el.insert(entry);
    userVars.setCurVal(std::move(kept));

    if (option == 0)
        return CommandResult::success;
    // The save slots and the global-data file: only the engine's own files, whatever else the
    // folder (or the folder it links to) holds.
    if (!CGameStateMgr::Exists() || !CGameStateMgr::GetInstance().delete_save_files())
        return CommandResult::failure_error_handled;
    if (option == 2)
        CGameStateMgr::GetInstance().delete_global_data();
    return CommandResult::success;
}

CommandResult Execute_clearVarContents(const ParseInfo&) { return CommandResult::error_deprecated; }

CommandResult Execute_saveGlobalVars(const ParseInfo&)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!CGameStateMgr::Exists()) {
        CHECK(CGameStateMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    // The failed check has been reported; a failed recording is no success.
    return CGameStateMgr::GetInstance().record_global_variables() ? CommandResult::success
                                                                   : CommandResult::failure_error_handled;
}

CommandResult Execute_saveSystemVars(const ParseInfo&)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!CGameStateMgr::Exists()) {
        CHECK(CGameStateMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    CGameStateMgr::GetInstance().SetSaveSystemVars();
    return CommandResult::success;
}

}  // namespace zav::NCommands
