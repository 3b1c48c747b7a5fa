#include "Code/88.Managers/CommandMgr/CommandHelper.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// Edits (insert, delete, replace) between two words, letters compared without case.
size_t EditDistance(std::wstring_view a, std::wstring_view b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::towlower(a[i - 1]) == std::towlower(b[j - 1]);
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " did you mean 'bg'?" naming the closest commands, or empty when none is close.
std::wstring NearestCommands(const std::wstring& word, const CCommandMgr& mgr)
{
    // A short word is close at one edit, a longer one at two.
    const size_t limit = word.size() <= 4 ? 1 : 2;
    std::set<std::pair<size_t, std::wstring>> near;
    for (const auto& [token, command] : mgr._data.command_equal_map) {
        if (!command)
            continue;
        const std::wstring& name = command->getCommandToken();
        const size_t distance = EditDistance(word, name);
        if (distance <= limit)
            near.emplace(distance, name);
    }
    if (near.empty())
        return {};
    // The nearest few, alphabetically: a long list helps nobody.
    const size_t best = near.begin()->first;
    std::vector<std::wstring> nearest;
    for (const auto& [distance, name] : near)
        if (distance == best && nearest.size() < 3)
            nearest.push_back(L"'" + name + L"'");
    std::wstring names = nearest.front();
    for (size_t i = 1; i < nearest.size(); ++i)
        names += (i + 1 == nearest.size() ? L" or " : L", ") + nearest[i];
    return L"; did you mean " + names + L"?";
}

// "'cg' takes 5 to 7 words, got 4", counting the words after the command word as written.
std::wstring WordCountMistake(const NCommand& command, const std::vector<std::wstring>& tokens)
{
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
        bool tryPrefix = true;
        if (!info.tokens.empty()) {
            const auto found = mgr._data.command_equal_map.find(info.tokens.front());
            if (found != mgr._data.command_equal_map.end()) {
                tryPrefix = false;
                if (found->second) {
                    if (const std::optional<CommandResult> result = found->second->try_ExecuteCommand(info))
                        return *result;
                    if (!found->second->checkCommandMatch(info.tokens))
                        mistake = WordCountMistake(*found->second, info.tokens) + L": " + info.line;
                }
            }
        }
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
    if (mistake.empty())
        mistake = fmt::format(L"unmatched line: '{}'", info.line);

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
        if (iter != cache.end())
            return iter->second.token;
    } else {
        CHECK(CCommandMgr::Exists(), fmt::format(L"unknown key: '{}'", key));
    }
    return L"unknown_option";
}

bool CCommandHelper::tokenIsCmdOption(const std::wstring& token, const std::wstring& key, const std::wstring& suffix)
{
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
        if (iter != typeMap.end())
            return iter->second.token;
    }
    return ntype2str(type);
}

}  // namespace zav
