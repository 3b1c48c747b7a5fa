// Script functions on texts. Positions, lengths and counts are code points; zeSubstring and
// zeRemoveSuffix keep a backslash together with the character after it.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/Modules/VarParserMgr_funcs_checks.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"

namespace zav {

namespace {

using namespace FuncChecks;

// Zeros past the sixth decimal carry nothing; the bound keeps a script from asking for gigabytes.
constexpr std::int32_t kMaxDecimals = 1000;

// The text put back between quotes and evaluated once more, so "{{ }}" groups in it are expanded.
// A bare double quote is written back escaped: it came from an escaped one of the argument.
std::shared_ptr<Calc::Token> Reevaluated(const std::wstring& text, Calc::VarParser& parser)
{
    // Rebuilds a string literal for the parser, so the text must keep its escapes; this is why the
    // callers take care not to split a backslash from its character.
    std::wstring quoted = L"\"";
    for (const wchar_t c : text) {
        // The text a"b becomes "a\"b" with the outer quotes. A quote that already follows a
        // backslash is left alone. The opening quote in the buffer also lets back() work for the
        // first character.
        if (c == L'"' && quoted.back() != L'\\')
            quoted += L'\\';
        quoted += c;
    }
    quoted += L'"';
    std::shared_ptr<Calc::Token> value = parser.Parse(quoted, false);
    // Evaluation may yield something other than a STRING. That is logged and answered with an
    // empty text, so callers return a STRING from here and the function does not fail.
    if (value->type == Calc::TokenType::STRING)
        return value;
    ZAV_LOG(L"{} is an invalid string. returning empty string.", quoted);
    return MakeString(L"");
}

std::shared_ptr<Calc::Token> process_zeSubstring(const Args& args, Calc::VarParser& parser)
{
    if (args.size() != 3 || !IsString(*args[0]) || !args[1]->IsNumber() || !args[2]->IsNumber())
        return InvalidInput(parser);
    // Held in 64 bits so that the sum of two large 32-bit values below cannot overflow.
    const std::int64_t start = ToInt32(*args[1]);
    const std::int64_t length = ToInt32(*args[2]);
    if (start < 0 || length < 0)
        return InvalidInput(parser);
    const std::wstring text = args[0]->GetDebugString();
    // The bound counts every code point, backslashes included; the walk counts escaped pairs once.
    const std::int64_t end = start + length;
    if (end > static_cast<std::int64_t>(text.size()))
        return InvalidInput(parser);

    std::wstring result;
    std::int64_t position = 0;
    bool escaped = false;
    // A backslash does not advance the position; it is remembered and written only along with its
    // character. Take the four characters a, \, n, b with start 1 and length 1: a is position 0
    // and skipped, then n is position 1 and comes out as \n. Length 3 still passes the bound, as 1
    // + 3 = 4, but yields only \n and b.
    for (const wchar_t c : text) {
        if (!escaped && c == L'\\') {
            escaped = true;
            continue;
        }
        if (position >= start && position < end) {
            if (escaped)
                result += L'\\';
            result += c;
        }
        escaped = false;
        ++position;
    }
    return Reevaluated(result, parser);
}

std::shared_ptr<Calc::Token> process_zeRemoveSuffix(const Args& args, Calc::VarParser& parser)
{
    if (args.size() != 2 || !IsString(*args[0]))
        return InvalidInput(parser);
    const std::wstring text = args[0]->GetDebugString();

    // A number removes that many characters from the end; a STRING removes exactly that ending.
    if (args[1]->IsNumber()) {
        const std::int32_t count = ToInt32(*args[1]);
        if (count < 0 || static_cast<std::int64_t>(text.size()) < count)
            return InvalidInput(parser);
        // Counts the characters other than backslashes, less those to remove. For a, \, n, b and
        // count 1 that is 3 - 1 = 2, and the loop copies a and \n. The result can be negative,
        // since the bound above includes backslashes; then nothing is copied.
        std::int64_t keep = -static_cast<std::int64_t>(count);
        for (const wchar_t c : text)
            keep += c != L'\\' ? 1 : 0;
        std::wstring result;
        std::int64_t copied = 0;
        for (size_t i = 0; i < text.size() && copied < keep; ++i) {
            if (text[i] == L'\\') {
                // A lone backslash at the end is nothing.
                if (i + 1 == text.size())
                    break;
                // The backslash and its character are copied in one round and count as one, so the
                // cut never falls between them.
                result += text[i];
                ++i;
            }
            result += text[i];
            ++copied;
        }
        return Reevaluated(result, parser);
    }

    if (!IsString(*args[1]))
        return InvalidInput(parser);
    const std::wstring suffix = args[1]->GetDebugString();
    // A text without this ending is refused and not returned unchanged.
    if (!text.ends_with(suffix))
        return InvalidInput(parser);
    return Reevaluated(text.substr(0, text.size() - suffix.size()), parser);
}

std::shared_ptr<Calc::Token> process_zeNumberToString(const Args& args, Calc::VarParser& parser)
{
    if (args.empty() || args.size() > 2 || !args[0]->IsNumber())
        return InvalidInput(parser);
    const bool limited = args.size() == 2;
    std::int32_t decimals = 0;
    if (limited) {
        if (!args[1]->IsNumber())
            return InvalidInput(parser);
        decimals = ToInt32(*args[1]);
        // Checked before any padding, so the append at the end stays within kMaxDecimals zeros.
        if (decimals < 0 || decimals > kMaxDecimals)
            return InvalidInput(parser);
    }

    // The value is written with six decimals and then cut, not rounded: 1.987 with two decimals
    // gives 1.98. With one argument all six stay, so 1.5 gives 1.500000.
    const double value = args[0]->number;
    // fmt would write a NaN with its sign bit as "-nan".
    const std::wstring text = std::isnan(value) ? std::wstring(L"nan") : fmt::format(L"{:f}", value);
    std::wstring result;
    bool afterPoint = false;
    std::int32_t written = 0;
    for (const wchar_t c : text) {
        if (c == L'.' && !afterPoint) {
            // Stops before the point is written, so 12.9 with zero decimals gives 12 and not "12."
            // with a trailing point.
            if (limited && decimals == 0)
                break;
            afterPoint = true;
            result += c;
            continue;
        }
        if (limited && afterPoint && written == decimals)
            break;
        result += c;
        if (afterPoint)
            ++written;
    }
    // Fills up requests beyond six decimals: 1.5 with eight gives 1.500000 and two more zeros.
    // Texts without a point, such as nan or inf, are not padded.
    if (limited && afterPoint && written < decimals)
        result.append(static_cast<size_t>(decimals - written), L'0');
    return MakeString(result);
}

std::shared_ptr<Calc::Token> process_zeStringToNumber(const Args& args, Calc::VarParser& parser)
{
    if (args.size() != 1 || !IsString(*args[0]))
        return InvalidInput(parser);
    const std::wstring text = args[0]->GetDebugString();
    if (!NHelper::checkStringIsNumber(text))
        return InvalidInput(parser);
    // The check let through ASCII digits, one point and a sign only; from_chars takes no '+'.
    std::string ascii;
    for (const wchar_t c : text)
        if (c != L'+')
            ascii.push_back(static_cast<char>(c));
    // Parsed in single precision and widened afterwards, so "0.1" becomes the float nearest to 0.1
    // and not the nearest double.
    float number = 0.0f;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
    // The whole text has to be consumed, and a number too large for a float is refused through the
    // error code.
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return InvalidInput(parser);
    return std::make_shared<Calc::Token>(static_cast<double>(number));
}

std::shared_ptr<Calc::Token> process_zeSubstringCount(const Args& args, Calc::VarParser& parser)
{
    if (args.size() != 2 || !IsString(*args[0]) || !IsString(*args[1]))
        return InvalidInput(parser);
    const std::wstring text = args[0]->GetDebugString();
    // Tested before the part, so an empty text gives 0 even when the part is empty too.
    if (text.empty())
        return MakeInteger(0);
    const std::wstring part = args[1]->GetDebugString();
    // An empty part would be found at each position, so the count would mean nothing.
    if (part.empty())
        return InvalidInput(parser);
    // Overlapping occurrences count: "aa" is twice in "aaa".
    std::int64_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
        ++count;
    return MakeInteger(static_cast<double>(count));
}

std::shared_ptr<Calc::Token> process_zeStringRemoveFormat(const Args& args, Calc::VarParser& parser)
{
    if (args.size() != 1 || !IsString(*args[0]))
        return InvalidInput(parser);
    std::wstring result;
    bool inTag = false;
    // Drops everything from a < up to the next >, so a<b>c gives ac. Without a closing > the rest
    // of the text is dropped; a > outside a tag is kept.
    for (const wchar_t c : args[0]->GetDebugString()) {
        if (c == L'<')
            inTag = true;
        else if (inTag)
            inTag = c != L'>';
        else
            result += c;
    }
    // Groups are expanded after the tags are gone, so tags that an expansion brings in remain in
    // the result.
    return Reevaluated(result, parser);
}

}  // namespace

void CVarParserMgr::InitFuncs_String()
{
    RegisterFunction(L"zeSubstring", &process_zeSubstring);
    RegisterFunction(L"zeRemoveSuffix", &process_zeRemoveSuffix);
    RegisterFunction(L"zeNumberToString", &process_zeNumberToString);
    RegisterFunction(L"zeStringToNumber", &process_zeStringToNumber);
    RegisterFunction(L"zeSubstringCount", &process_zeSubstringCount);
    RegisterFunction(L"zeStringRemoveFormat", &process_zeStringRemoveFormat);
}

}  // namespace zav
