#include "Code/87.CmdHandlers/CmdHandlerArgs.h"

#include <charconv>
#include <cwchar>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/89.Misc/ArgMistake.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/NearestWords.h"
#include "Code/90.Utility/Check.h"

namespace zav::CmdHandlers {

int32_t TokenToInt(const std::wstring& token) { return static_cast<int32_t>(std::wcstol(token.c_str(), nullptr, 10)); }

double TokenToDouble(const std::wstring& token)
{
    // Number tokens are plain ASCII; from_chars takes no '+'.
    std::string ascii;
    for (const wchar_t c : token)
        if (c < 0x80 && !(ascii.empty() && c == L'+'))
            ascii.push_back(static_cast<char>(c));
    double value = 0.0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}

CommandResult SetSwitch(const ParseInfo& info, LineTrackVar<bool> SysVars::*variable)
{
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    (CoreHelper::SysVars().*variable).setCurVal(NHelper::isTrueToken(info.tokens[1]));
    return CommandResult::success;
}

namespace {

bool CheckWords(const std::vector<std::wstring>& tokens, size_t index, const std::vector<std::wstring_view>& keys)
{
    if (index >= tokens.size())
        return false;
    std::vector<std::wstring> words;
    for (const std::wstring_view key : keys) {
        if (CCommandHelper::tokenIsCmdOption(tokens[index], std::wstring(key)))
            return true;
        words.push_back(CCommandHelper::GetCmdOption(std::wstring(key)));
    }
    std::wstring list;
    for (size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? L"" : (i + 1 == words.size() ? L" or " : L", ")) + words[i];
    const std::wstring hint = NearestWords::Hint(tokens[index], words);
    const std::wstring tail = hint.empty() ? L"; the line runs without it" : hint + L" The line runs without it";
    ArgMistake::NoteWarning(fmt::format(L"'{}' (word {}) is no word '{}' reads there ({}){}", tokens[index], index,
                                        tokens.front(), list, tail));
    return false;
}

}  // namespace

bool CheckOptionWord(const std::vector<std::wstring>& tokens, size_t index,
                     std::initializer_list<std::wstring_view> keys)
{
    return CheckWords(tokens, index, std::vector<std::wstring_view>(keys));
}

bool CheckOptionOrCameraWord(const std::vector<std::wstring>& tokens, size_t index,
                             std::initializer_list<std::wstring_view> keys)
{
    std::vector<std::wstring_view> all(keys);
    all.insert(all.end(), kCameraWordKeys.begin(), kCameraWordKeys.end());
    return CheckWords(tokens, index, all);
}

}  // namespace zav::CmdHandlers
