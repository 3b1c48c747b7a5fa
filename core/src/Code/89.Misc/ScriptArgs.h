// Checks and readers for a command's script arguments: numbers, scale tokens, booleans, quoted texts
// and colours. Digits are the ASCII digits 0 to 9, white space is a fixed set, nothing depends on the
// locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Code/90.Utility/Colour.h"

namespace zav::NHelper {

// The tokens of one command line, and indices into them.
using Args = std::vector<std::wstring>;
using ArgIndices = std::vector<int>;

// Checks on one text (exact, case-sensitive).
bool checkStringIsNumber(std::wstring_view text);
bool checkStringIsWholeNumber(std::wstring_view text);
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
// How a handler reads a whole-number word written with a fraction, so its error can say what was used.
enum class FractionRead { cutOff, floored };
// Numbers, for the arguments read as whole numbers: passes as checkArgsAreNumbers does, and notes a
// fraction ("1.5", not "3.0") in one for the command's error, which names the value read.
bool checkArgsAreWholeNumbers(const Args& args, const ArgIndices& indices,
                              FractionRead read = FractionRead::cutOff);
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

}  // namespace zav::NHelper
