/*
 * Turns the argument of a text command into display text and two wait flags. The token is
 * evaluated first, then its escapes are resolved in one pass over the characters, and the string
 * macros run last on the result. Macros therefore see real line breaks and never the wait escapes.
 */
#include "Code/80.Obj/Text/Textbox/ParseTextStyleArg.h"

#include <algorithm>
#include <optional>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

bool TextArgMacrosOn(const ParseInfo& info)
{
    // A true result also guarantees that the system variables exist, which the macro loop relies
    // on.
    if (!CParserMgr::Exists() || !CoreHelper::SysVars_Exists())
        return false;
    Parser* parser = CParserMgr::GetInstance().GetParserWithUniqueIdOrCur(info.source_parser_unique_id);
    return parser && parser->using_macros.getCurVal();
}

}  // namespace

TextArgInfo ParseTextStyleArg(const ParseInfo& info, const std::wstring& token)
{
    TextArgInfo result;
    std::wstring evaluated = CVarParserMgr::EvaluateArgument(token);
    // Carriage returns go before the escape pass, so one cannot stand between a backslash and its
    // letter.
    evaluated.erase(std::remove(evaluated.begin(), evaluated.end(), L'\r'), evaluated.end());

    std::wstring& text = result.text;
    text.reserve(evaluated.size());
    bool escaped = false;
    for (const wchar_t ch : evaluated) {
        // A backslash is held back until the next character decides its meaning: "a\nb" gives a, a
        // line break, b. A lone backslash at the end is dropped.
        if (!escaped) {
            if (ch == L'\\')
                escaped = true;
            else
                text += ch;
            continue;
        }
        escaped = false;
        switch (ch) {
        case L'<':
        case L'>':
            // The layout reads these as literal brackets.
            text += L'\\';
            text += ch;
            break;
        case L'\\':
            text += L'\\';
            break;
        case L'n':
            text += L'\n';
            break;
        case L'c':
            result.no_auto_wait = true;
            break;
        case L'w':
            result.force_wait = true;
            break;
        default:
            // An unknown escape drops both characters.
            break;
        }
    }

    // Each macro works on the text left by the one before, so their order in the list can change
    // the result.
    if (TextArgMacrosOn(info)) {
        // A macro that is refused, too costly or makes the text too long is logged and changes nothing.
        for (const auto& [pattern, macro] : CoreHelper::SysVars().stringMacros.getCurVal().el)
            if (ParseHandler::ApplyTextMacro(L"stringMacro", pattern, macro.result, text)
                == CoreUtility::ScriptPattern::Result::tooCostly)
                ZAV_LOG_ERROR(L"{}", CoreUtility::ScriptPattern::TooCostlyText(L"stringMacro", pattern));
    }
    return result;
}

}  // namespace zav
