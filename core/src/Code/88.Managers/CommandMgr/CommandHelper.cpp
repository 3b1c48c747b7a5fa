/*
 * Runs one parsed script line through the command tables of CCommandMgr, and translates between
 * option keys, object types and their localised words. A line's first token is looked up among the
 * exact words; only when it is absent there are the prefix commands tried, in their listed order.
 * A line that nothing runs ends as one log message, whose severity and result depend on a system
 * setting. The word functions look into the manager's option and type maps, so their answers
 * depend on its Init having filled them. Without a manager they fall back to fixed answers.
 */
#include "Code/88.Managers/CommandMgr/CommandHelper.h"

#include <memory>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/NearestWords.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// " did you mean 'bg'?" naming the closest commands, or empty when none is close.
std::wstring NearestCommands(const std::wstring& word, const CCommandMgr& mgr)
{
    // A command is filed under its name and under each suffixed form, so its token can enter this
    // list more than once.
    std::vector<std::wstring> names;
    for (const auto& [token, command] : mgr._data.command_equal_map)
        if (command)
            names.push_back(command->getCommandToken());
    return NearestWords::Hint(word, names);
}

// "'cg' takes 5 to 7 words, got 4", counting the words after the command word as written.
std::wstring WordCountMistake(const NCommand& command, const std::vector<std::wstring>& tokens)
{
    // The command's limits count the command word itself, so one is taken off. Limits of 6 and 8
    // read "5 to 7 words", and a line of 5 tokens "got 4". A negative maximum means no upper
    // limit.
    const int32_t least = command.getMinTokens() - 1;
    const int32_t most = command.getMaxTokens() < 0 ? -1 : command.getMaxTokens() - 1;
    std::wstring takes;
    if (most == least)
        takes = fmt::format(L"{} word{}", least, least == 1 ? L"" : L"s");
    else if (most < 0)
        takes = fmt::format(L"at least {} word{}", least, least == 1 ? L"" : L"s");
    else
        takes = fmt::format(L"{} to {} words", least, most);
    return fmt::format(L"'{}' takes {}, got {}", tokens.front(), takes, tokens.size() - 1);
}

}  // namespace

CommandResult CCommandHelper::ExecuteLine(const ParseInfo& info)
{
    if (info.line.empty())
        return CommandResult::success;

    std::wstring mistake;
    if (CCommandMgr::Exists()) {
        CCommandMgr& mgr = CCommandMgr::GetInstance();
        // Turned off as soon as the first token is an exact command word, even if that command
        // then refuses the line. A known command with a wrong word count is thus reported as such
        // and never offered to the prefix commands.
        bool tryPrefix = true;
        if (!info.tokens.empty()) {
            const auto found = mgr._data.command_equal_map.find(info.tokens.front());
            if (found != mgr._data.command_equal_map.end()) {
                tryPrefix = false;
                if (found->second) {
                    // An empty optional means the command did not take the line. Any value, an
                    // error included, ends the search and is returned unchanged.
                    if (const std::optional<CommandResult> result = found->second->try_ExecuteCommand(info))
                        return *result;
                    if (!found->second->checkCommandMatch(info.tokens))
                        mistake = WordCountMistake(*found->second, info.tokens) + L": " + info.line;
                }
            }
        }
        // The first prefix command to give a result wins, so the order of this list decides
        // between prefixes that fit the same line.
        if (tryPrefix)
            for (const auto& command : mgr._data.command_prefix_order)
                if (command)
                    if (const std::optional<CommandResult> result = command->try_ExecuteCommand(info))
                        return *result;
        if (mistake.empty() && !info.tokens.empty()) {
            const std::wstring& word = info.tokens.front();
            // A comment written as in other languages: the nearest commands ('{', '}') would mislead.
            const std::wstring hint = word.starts_with(L'#') ? L"; a comment starts with //" : NearestCommands(word, mgr);
            mistake = L"unknown command '" + word + L"'" + hint;
        }
    }
    // Still empty only when there is no manager or the line has no tokens, so there is no word to
    // name.
    if (mistake.empty())
        mistake = fmt::format(L"unmatched line: '{}'", info.line);

    // Without SysVars an unmatched line counts as an error.
    const bool errorOnNoMatch =
        CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().errorOnNoCommandMatch.getCurVal() : true;
    if (errorOnNoMatch) {
        ZAV_LOG_ERROR(L"{}", mistake);
        return CommandResult::error_unmatched_line;
    }
    ZAV_LOG_WARNING(L"{}", mistake);
    return CommandResult::success;
}

std::wstring CCommandHelper::GetCmdOption(const std::wstring& key)
{
    if (CCommandMgr::Exists()) {
        const auto& cache = CCommandMgr::GetInstance()._data.cmdOptionMap;
        const auto iter = cache.find(key);
        CHECK(iter != cache.end(), fmt::format(L"unknown key: '{}'", key));
        // Execution can go on after a failed check, so the iterator is tested again before use.
        if (iter != cache.end())
            return iter->second.token;
    } else {
        CHECK(CCommandMgr::Exists(), fmt::format(L"unknown key: '{}'", key));
    }
    return L"unknown_option";
}

bool CCommandHelper::tokenIsCmdOption(const std::wstring& token, const std::wstring& key, const std::wstring& suffix)
{
    // With the suffix "_x", "loop_x" is compared as "loop", while a plain "loop" is refused
    // because the suffix is required.
    std::wstring word = token;
    if (!suffix.empty()) {
        if (!word.ends_with(suffix))
            return false;
        word.resize(word.size() - suffix.size());
    }
    if (!CCommandMgr::Exists())
        return false;
    const auto& cache = CCommandMgr::GetInstance()._data.cmdOptionMap;
    const auto iter = cache.find(key);
    if (iter == cache.end())
        return false;
    return iter->second.tokens.count(word) != 0;
}

bool CCommandHelper::tokenIsCmdOption(std::span<const std::wstring> tokens, int32_t index, const std::wstring& key)
{
    if (index < 0 || static_cast<size_t>(index) >= tokens.size())
        return false;
    return tokenIsCmdOption(tokens[static_cast<size_t>(index)], key);
}

NType CCommandHelper::stringToType(const std::wstring& word)
{
    if (!CCommandMgr::Exists())
        return NType::undefined;
    const std::wstring evaluated = CVarParserMgr::EvaluateArgument(word);
    // Lowest type first, so a word that two types share always names the same one.
    NType best = NType::undefined;
    // undefined doubles as "nothing found yet", so the comparison of types only counts once a
    // match is held.
    for (const auto& [type, configuration] : CCommandMgr::GetInstance()._data.typeMap)
        if (configuration.tokens.count(evaluated) != 0 && (best == NType::undefined || type < best))
            best = type;
    return best;
}

std::wstring CCommandHelper::typeToString(NType type)
{
    if (CCommandMgr::Exists()) {
        const auto& typeMap = CCommandMgr::GetInstance()._data.typeMap;
        const auto iter = typeMap.find(type);
        // A type without an entry in the map falls through to its built-in name, as does every
        // type while no manager exists.
        if (iter != typeMap.end())
            return iter->second.token;
    }
    return ntype2str(type);
}

}  // namespace zav
