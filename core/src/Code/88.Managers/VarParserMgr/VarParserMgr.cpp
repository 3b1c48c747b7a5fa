#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

CVarParserMgr::CVarParserMgr() : _varparser(std::make_unique<Calc::VarParser>())
{
    InitFuncs_Containers();
    InitFuncs_Data();
    InitFuncs_Key();
    InitFuncs_Math();
    InitFuncs_Object();
    InitFuncs_String();
    InitFuncs_System();
}

CVarParserMgr::~CVarParserMgr() = default;

Calc::VarParser* CVarParserMgr::GetVarParser()
{
    CHECK(_varparser);
    return _varparser.get();
}

std::wstring CVarParserMgr::error_expression_string() { return L"__error_expression__"; }

std::wstring CVarParserMgr::EvaluateBrackets(const std::wstring& text, bool reportErrors)
{
    std::wstring result;
    std::wstring expression;
    bool inQuotes = false;
    bool inBraces = false;
    const auto n = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < n) {
        const wchar_t c = text[i];
        if (c == L'"' && (i == 0 || text[i - 1] != L'\\'))
            inQuotes = !inQuotes;
        if (!inQuotes) {
            if (c == L'{' && i < n - 1 && text[i + 1] == L'{') {
                if (inBraces) {
                    CLogMgr::Log(CLogMgr::error, std::wstring(L"found bracket inside bracket. invalid."));
                    return text;
                }
                inBraces = true;
                i += 2;
                continue;
            }
            // Also runs with no group open: the empty expression gives no text, so a stray "}}"
            // loses one brace. Scripts rely on that.
            if (i >= 1 && c == L'}' && text[i - 1] == L'}') {
                if (!expression.empty() && expression.back() == L'}')
                    expression.pop_back();
                result += _varparser->Parse(expression, reportErrors)->GetDebugString();
                expression.clear();
                inBraces = false;
                ++i;
                continue;
            }
        }
        (inBraces ? expression : result) += c;
        ++i;
    }
    return result;
}

std::wstring CVarParserMgr::EvaluateBrackets_IfExists(const std::wstring& text)
{
    return Exists() ? GetInstance().EvaluateBrackets(text, true) : text;
}

std::wstring CVarParserMgr::EvaluateBrackets(const std::wstring& text)
{
    return EvaluateBrackets(NHelper::RemoveQuotes(text), true);
}

std::wstring CVarParserMgr::EvaluateArgument(const std::wstring& text)
{
    return Exists() ? GetInstance().EvaluateBrackets(text) : NHelper::RemoveQuotes(text);
}

std::wstring CVarParserMgr::EvaluateParentheses(const std::wstring& text, bool reportErrors, int32_t maxTokens,
                                                int32_t& stopIndex)
{
    std::wstring result;
    // The groups being collected, innermost last.
    std::deque<std::wstring> groups;
    bool inQuotes = false;
    bool inBraces = false;
    // The outermost open '(' was call syntax, so its parentheses stay text.
    bool literalParens = false;
    int32_t depth = 0;
    int32_t tokenCount = 0;

    auto current = [&]() -> std::wstring& { return groups.empty() ? result : groups.back(); };
    auto closeLastGroup = [&]() {
        std::wstring group = std::move(groups.back());
        groups.pop_back();
        // A trailing '}' is the first brace of the "}}" that closes a double-brace group.
        const bool braceGroup = !group.empty() && group.back() == L'}';
        if (braceGroup)
            group.pop_back();
        const std::shared_ptr<Calc::Token> value = _varparser->Parse(group, reportErrors);
        current() += braceGroup ? value->GetDebugString() : value->GetString();
    };

    const auto n = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        if (c == L'"' && (i == 0 || text[i - 1] != L'\\'))
            inQuotes = !inQuotes;

        if (inQuotes) {
            current() += c;
        }
        else if (c == L')') {
            current() += c;
            if (!inBraces) {
                --depth;
                if (depth == 0) {
                    if (literalParens)
                        literalParens = false;
                    else if (!groups.empty())
                        closeLastGroup();
                }
            }
        }
        else if (c == L'(') {
            if (!inBraces) {
                static const std::wstring signs = L"-+";
                const bool opensGroup = !literalParens &&
                                        (i == 0 || NHelper::isSpaceNotNewline(text[i - 1]) ||
                                         signs.find(text[i - 1]) != std::wstring::npos);
                if (opensGroup) {
                    if (groups.empty())
                        groups.emplace_back();
                }
                else if (depth == 0) {
                    literalParens = true;
                }
                ++depth;
            }
            current() += c;
        }
        else if (i >= 1 && c == L'{' && text[i - 1] == L'{') {
            std::wstring& cur = current();
            if (cur.empty())
                return error_expression_string();
            cur.pop_back();
            groups.emplace_back();
            inBraces = true;
        }
        else if (i >= 1 && c == L'}' && text[i - 1] == L'}') {
            if (groups.empty())
                return error_expression_string();
            closeLastGroup();
            inBraces = false;
        }
        else if (!groups.empty()) {
            groups.back() += c;
        }
        else {
            if (maxTokens > 0 && NHelper::isSpaceNotNewline(c) && !result.empty() &&
                !NHelper::isSpaceNotNewline(result.back())) {
                ++tokenCount;
                if (tokenCount == maxTokens) {
                    stopIndex = i;
                    result.append(text, static_cast<size_t>(i));
                    return result;
                }
            }
            result += c;
        }
    }
    return result;
}

std::wstring CVarParserMgr::EvaluateParentheses(const std::wstring& text, bool reportErrors)
{
    int32_t unused = 0;
    return EvaluateParentheses(text, reportErrors, -1, unused);
}

std::wstring CVarParserMgr::EvaluateLine(const std::wstring& text)
{
    return EvaluateParentheses(EvaluateBrackets(NHelper::RemoveQuotes(text), true), true);
}

std::wstring CVarParserMgr::ExpandVariableLine(const std::wstring& text)
{
    const std::wstring expanded = EvaluateBrackets(NHelper::RemoveQuotes(text), true);
    const std::shared_ptr<Calc::Token> value = _varparser->Parse(expanded, true);
    if (value->IsNumber())
        return fmt::format(L"{:f}", value->number);
    return NHelper::RemoveQuotes(value->literal);
}

std::pair<double, bool> CVarParserMgr::ParseZavNumberExpression(const std::wstring& text, bool reportErrors)
{
    const std::wstring expanded = EvaluateBrackets(NHelper::RemoveQuotes(text), reportErrors);
    const std::shared_ptr<Calc::Token> value = _varparser->Parse(expanded, reportErrors);
    if (value->IsNumber())
        return {value->number, false};
    if (reportErrors)
        ZAV_LOG_ERROR(L"{} does not evaluate to a number. result: '{}'", text, value->literal);
    return {0.0, true};
}

}  // namespace zav
