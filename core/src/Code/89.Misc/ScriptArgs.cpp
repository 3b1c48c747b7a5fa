#include "Code/89.Misc/ScriptArgs.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cwchar>
#include <string>

#include "Code/89.Misc/ArgMistake.h"

namespace zav::NHelper {

namespace {

constexpr wchar_t kQuote = L'"';

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsHexDigit(wchar_t c)
{
    return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// The text as ASCII for std::from_chars, without a leading '+' (which from_chars refuses).
// Only called on texts that passed checkStringIsNumber, so every character is ASCII.
std::string NumberToAscii(std::wstring_view text)
{
    if (!text.empty() && text.front() == L'+')
        text.remove_prefix(1);
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out.push_back(static_cast<char>(c));
    return out;
}

// The integer part of a number text ("13.7" reads 13); at most 8 digits, so it fits.
int ReadIntegerPart(std::wstring_view text)
{
    const std::string ascii = NumberToAscii(text);
    int value = 0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}

// A refusal is noted, so the command's error can name the word and what it should have been.
template <typename Pred>
bool CheckArgs(const Args& args, const ArgIndices& indices, Pred pred, std::wstring_view wanted)
{
    for (int index : indices) {
        if (index < 0 || static_cast<std::size_t>(index) >= args.size())
            return false;
        if (!pred(std::wstring_view(args[static_cast<std::size_t>(index)]))) {
            ArgMistake::Note(static_cast<std::size_t>(index), args[static_cast<std::size_t>(index)], wanted);
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- checks on one text ----

bool checkStringIsNumber(std::wstring_view text)
{
    if (text.empty())
        return false;
    std::size_t i = 0;
    if (text[0] == L'+' || text[0] == L'-')
        i = 1;
    if (i == text.size())
        return false;
    bool seenPoint = false;
    int digitsBeforePoint = 0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'.') {
            if (seenPoint)
                return false;
            seenPoint = true;
        } else if (IsDigit(c)) {
            // More than 8 integer digits would not fit the integer readers behind this check.
            if (!seenPoint && ++digitsBeforePoint > 8)
                return false;
        } else {
            return false;
        }
    }
    return digitsBeforePoint > 0;
}

bool checkStringIsWholeNumber(std::wstring_view text)
{
    if (!checkStringIsNumber(text))
        return false;
    const std::size_t point = text.find(L'.');
    return point == std::wstring_view::npos ||
           text.find_first_not_of(L'0', point + 1) == std::wstring_view::npos;
}

bool checkStringIsScaleToken(std::wstring_view text)
{
    return text.size() >= 2 && text.back() == L'%' && checkStringIsNumber(text.substr(0, text.size() - 1));
}

bool checkTokenIsBool(std::wstring_view text) { return text == L"true" || text == L"false"; }

bool isTrueToken(std::wstring_view text) { return text == L"true"; }

bool isQuotedText(std::wstring_view text)
{
    return text.size() >= 2 && text.front() == kQuote && text.back() == kQuote;
}

bool isValidFilepathFormat(std::wstring_view text) { return text.find(L'.') != std::wstring_view::npos; }

bool checkStringEndsInZero(std::wstring_view text) { return !text.empty() && text.back() == L'0'; }

bool checkStringEndsInTwo(std::wstring_view text) { return !text.empty() && text.back() == L'2'; }

bool strContainsStrAtStart(std::wstring_view text, std::wstring_view prefix) { return text.starts_with(prefix); }

bool strContainsStrAtEnd(std::wstring_view text, std::wstring_view suffix) { return text.ends_with(suffix); }

wchar_t firstCharInLine(std::wstring_view text)
{
    for (wchar_t c : text) {
        if (!isSpaceNotNewline(c))
            return c;
    }
    return L'\0';
}

bool isSpaceNotNewline(wchar_t c)
{
    switch (static_cast<char32_t>(c)) {
    case 0x0009:  // tab
    case 0x000B:  // vertical tab
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// ---- checks on lists ----

bool checkStringsAreNumbers(const std::vector<std::wstring>& texts)
{
    return std::all_of(texts.begin(), texts.end(), [](const std::wstring& t) { return checkStringIsNumber(t); });
}

bool checkStringsAreQuotes(const std::vector<std::wstring>& texts)
{
    return std::all_of(texts.begin(), texts.end(), [](const std::wstring& t) {
        return !t.empty() && t.front() == kQuote && t.back() == kQuote;
    });
}

int indexOfFirstNumber(const std::vector<std::wstring>& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (checkStringIsNumber(texts[i]))
            return static_cast<int>(i);
    }
    return -1;
}

bool checkArgsAreNumbers(const Args& args, const ArgIndices& indices)
{
    return CheckArgs(args, indices, [](std::wstring_view t) { return checkStringIsNumber(t); }, L"a number");
}

bool checkArgsArePositiveNumbers(const Args& args, const ArgIndices& indices)
{
    return CheckArgs(
        args, indices, [](std::wstring_view t) { return checkStringIsNumber(t) && t.front() != L'-'; },
        L"a number of 0 or more");
}

bool checkArgsAreWholeNumbers(const Args& args, const ArgIndices& indices, FractionRead read)
{
    if (!checkArgsAreNumbers(args, indices))
        return false;
    for (int index : indices) {
        const std::wstring& word = args[static_cast<std::size_t>(index)];
        if (checkStringIsWholeNumber(word))
            continue;
        std::wstring takenAs = word;
        if (read == FractionRead::cutOff)
            takenAs = std::to_wstring(std::wcstol(word.c_str(), nullptr, 10));
        else if (read == FractionRead::floored)
            takenAs = std::to_wstring(static_cast<long long>(std::floor(std::wcstod(word.c_str(), nullptr))));
        ArgMistake::NoteFraction(static_cast<std::size_t>(index), word, takenAs);
    }
    return true;
}

bool checkArgsAreScaleTokens(const Args& args, const ArgIndices& indices)
{
    return CheckArgs(
        args, indices, [](std::wstring_view t) { return checkStringIsScaleToken(t); }, L"a scale such as 50%");
}

bool checkArgsAreQuotes(const Args& args, const ArgIndices& indices)
{
    return CheckArgs(args, indices, isQuotedText, L"a text in double quotes");
}

bool checkArgsAreBool(const Args& args, const ArgIndices& indices)
{
    return CheckArgs(args, indices, [](std::wstring_view t) { return checkTokenIsBool(t); }, L"true or false");
}

bool checkArgsAreDefault(const Args& args, const ArgIndices& indices)
{
    return CheckArgs(args, indices, [](std::wstring_view t) { return t == L"default"; }, L"default");
}

// ---- readers ----

float getScaleFromScaleToken(std::wstring_view text)
{
    if (!checkStringIsScaleToken(text))
        return 0.0f;
    const std::string ascii = NumberToAscii(text.substr(0, text.size() - 1));
    float value = 0.0f;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}

ColourArg getColourFromArg(const Args& args, int index)
{
    const ColourArg failure{false, CoreMath::Colour::White, true};
    if (index < 0 || static_cast<std::size_t>(index) >= args.size())
        return failure;
    const std::size_t at = static_cast<std::size_t>(index);
    const std::wstring& first = args[at];

    if (!first.empty() && first.front() == L'#') {
        // Exactly RRGGBB or RRGGBBAA; anything else is refused rather than read up to a bad digit.
        const std::wstring_view digits = std::wstring_view(first).substr(1);
        if ((digits.size() != 6 && digits.size() != 8) || !std::all_of(digits.begin(), digits.end(), IsHexDigit))
            return failure;
        std::uint32_t value = 0;
        for (wchar_t c : digits) {
            const std::uint32_t nibble = IsDigit(c) ? static_cast<std::uint32_t>(c - L'0')
                                         : (c >= L'a') ? static_cast<std::uint32_t>(c - L'a' + 10)
                                                       : static_cast<std::uint32_t>(c - L'A' + 10);
            value = (value << 4) | nibble;
        }
        if (digits.size() == 6)
            value = (value << 8) | 0xFFu;
        const auto byte = [value](int shift) { return static_cast<float>((value >> shift) & 0xFFu); };
        return ColourArg{true, CoreMath::Colour(byte(24), byte(16), byte(8), byte(0)), false};
    }

    if (at + 2 >= args.size() || !checkStringIsNumber(args[at]) || !checkStringIsNumber(args[at + 1]) ||
        !checkStringIsNumber(args[at + 2]))
        return failure;
    float alpha = 255.0f;
    if (at + 3 < args.size() && checkStringIsNumber(args[at + 3]))
        alpha = static_cast<float>(ReadIntegerPart(args[at + 3]));
    return ColourArg{false,
                     CoreMath::Colour(static_cast<float>(ReadIntegerPart(args[at])),
                                      static_cast<float>(ReadIntegerPart(args[at + 1])),
                                      static_cast<float>(ReadIntegerPart(args[at + 2])), alpha),
                     false};
}

}  // namespace zav::NHelper
