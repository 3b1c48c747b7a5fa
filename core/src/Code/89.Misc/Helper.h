// Text, number, time and random helpers: how script arguments are read everywhere in the engine.
// Digits are the ASCII digits 0 to 9, white space is a fixed set, and nothing depends on the locale.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/ScriptPattern.h"

namespace zav::NHelper {

// The tokens of one command line, and indices into them.
using Args = std::vector<std::wstring>;
using ArgIndices = std::vector<int>;

// Checks on one text (exact, case-sensitive).
bool checkStringIsNumber(std::wstring_view text);
bool checkStringIsScaleToken(std::wstring_view text);
bool checkTokenIsBool(std::wstring_view text);
bool isTrueToken(std::wstring_view text);
// At least two characters, a double quote at each end.
bool isQuotedText(std::wstring_view text);
bool isValidFilepathFormat(std::wstring_view text);
bool checkStringEndsInZero(std::wstring_view text);
bool checkStringEndsInTwo(std::wstring_view text);
bool strContainsStrAtStart(std::wstring_view text, std::wstring_view prefix);
bool strContainsStrAtEnd(std::wstring_view text, std::wstring_view suffix);
// The first character that is not white space (a line break counts), or 0.
wchar_t firstCharInLine(std::wstring_view text);
// Unicode White_Space, except form feed, line feed and carriage return.
bool isSpaceNotNewline(wchar_t c);

// Checks on lists of texts; an empty list passes.
bool checkStringsAreNumbers(const std::vector<std::wstring>& texts);
bool checkStringsAreQuotes(const std::vector<std::wstring>& texts);
// Index of the first number in the list, or -1.
int indexOfFirstNumber(const std::vector<std::wstring>& texts);

// Checks on the listed arguments: an empty index list passes, an index outside the list fails.
bool checkArgsAreNumbers(const Args& args, const ArgIndices& indices);
bool checkArgsArePositiveNumbers(const Args& args, const ArgIndices& indices);
bool checkArgsAreScaleTokens(const Args& args, const ArgIndices& indices);
bool checkArgsAreQuotes(const Args& args, const ArgIndices& indices);
bool checkArgsAreBool(const Args& args, const ArgIndices& indices);
bool checkArgsAreDefault(const Args& args, const ArgIndices& indices);

// "13.5%" gives 13.5 (not divided by 100); anything that is no scale token gives 0.
float getScaleFromScaleToken(std::wstring_view text);

struct ColourArg {
    bool fromHex = false;
    CoreMath::Colour colour;
    bool failed = false;
};
// A colour from "#RRGGBB" / "#RRGGBBAA", or from three or four decimal arguments starting at index.
// Anything else fails with opaque white.
ColourArg getColourFromArg(const Args& args, int index);

// Strips the surrounding double quotes; backslash-quote becomes a quote. Unquoted text is unchanged.
std::wstring RemoveQuotes(std::wstring_view text);
std::wstring AddQuotes(std::wstring_view text);
std::wstring joinWithSpaces(const std::vector<std::wstring>& texts);
// The format with every field ("{}", "{0}") given the one value, in fmt's brace syntax ("{{" is a
// brace). A text that is no valid format is logged as "could not format: '{}'" and comes back
// unchanged.
std::wstring formatWithOneValue(const std::wstring& format, std::wstring_view value);
std::wstring formatWithOneValue(const std::wstring& format, std::int64_t value);
// Without a leading byte-order mark and leading white space.
std::wstring trim_lhs(std::wstring_view text);
// trim_lhs, then without one trailing carriage return and the trailing white space.
std::wstring trim(std::wstring_view text);
// Pads with spaces until the text's last line is as long as the reference (in bytes).
std::string pad_string_to_match_string_length(std::string_view text, std::string_view reference);

// Every occurrence replaced, left to right; replacements are not searched again.
void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement);
std::wstring replaceAll(std::wstring_view text, std::wstring_view search, std::wstring_view replacement);
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement);

// UTF-8 to engine text; malformed input is reported and gives "invalid_string".
std::wstring s2ws(std::string_view text);
// Engine text to UTF-8; a value that is not a code point becomes U+FFFD.
std::string ws2s(std::wstring_view text);
// The message, a line break and the place of the report in parentheses; the location is
// "file:line:function".
std::wstring AppendSourceLocation(std::string_view location, std::wstring_view message);

// Script patterns (ECMAScript syntax), compiled on every call. A pattern that does not compile, is too
// long, or is too costly for the text is logged.
// True when the pattern compiled; else logs why: too long (naming `who`), or invalidText.
bool patternUsable(const CoreUtility::ScriptPattern& compiled, std::wstring_view who, std::wstring_view pattern,
                   std::wstring_view invalidText);
bool strIsValidRegex(std::wstring_view pattern);
// True when the whole text matches; false (after an error entry) for a refused pattern.
bool regexMatch(std::wstring_view text, std::wstring_view pattern);
// Every match replaced ("$&", "$1", "$$"); empty after an error entry for a refused pattern.
std::optional<std::wstring> regex_replace(std::wstring_view text, std::wstring_view pattern,
                                          std::wstring_view replacement);

// The bounds may come in either order.
int clamp_int(int value, int bound1, int bound2);
float clamp(float value, float bound1, float bound2);
// A random integer between the bounds, both included, in at most 10,001 steps. Core thread only:
// the generator is not locked.
int GetRandomVar(int bound1, int bound2);
// The engine's one random generator (seeded from the random device at first use; core thread).
std::mt19937& RandomGenerator();

// Truncates toward zero; NaN, infinities and values outside the 32-bit range give -2147483648.
std::int32_t DoubleToInt32(double value);

// The current local time in the date library's format ("%Y-%m-%d %H:%M:%S"); the format itself
// on failure. Without a local time zone the time is given in UTC.
std::wstring getTime(std::wstring_view format);
// Logs "CalcTimePassed: {} ms ({})" with the whole milliseconds since start. Tests pass their own
// clock; without one the steady clock is read.
using SteadyNow = std::chrono::steady_clock::time_point (*)();
void CalcTimePassed(std::chrono::steady_clock::time_point start, std::wstring_view label, SteadyNow now = nullptr);

}  // namespace zav::NHelper
