// How script arguments, texts, numbers, times and random values are read and built.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Code/89.Misc/Helper.h"
#include "Platform/Console.h"

namespace zav {
namespace {

using namespace NHelper;

// Captures the three console channels of this thread (the log falls back to them).
struct CapturedConsole {
    // The streams come before the redirects because members are built in this order and destroyed
    // in reverse. The redirects end first, while the streams they were given still exist.
    std::ostringstream debug, warning, error;
    Console::Redirect rd{Console::Channel::debug, debug};
    Console::Redirect rw{Console::Channel::warning, warning};
    Console::Redirect re{Console::Channel::error, error};
};

// True when the text has the shape of the pattern, where '9' stands for any ASCII digit.
bool HasShape(std::wstring_view text, std::wstring_view pattern)
{
    // Equal lengths let the loop index both texts with the same i, and they also rule out extra
    // characters at the end.
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A 9 in the pattern accepts any digit, so a pattern cannot ask for a literal 9.
        const bool ok = pattern[i] == L'9' ? (text[i] >= L'0' && text[i] <= L'9') : text[i] == pattern[i];
        if (!ok)
            return false;
    }
    return true;
}

int CountOf(const std::string& haystack, const std::string& needle)
{
    int count = 0;
    // Moves on by one character and not by the needle's length, so overlapping matches count
    // separately: "aa" is found twice in "aaa".
    for (auto pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1))
        ++count;
    return count;
}

TEST(HelperText, AppendSourceLocationPutsThePlaceOnItsOwnLineInParentheses)
{
    EXPECT_EQ(AppendSourceLocation("a/b.cpp:12:Run", L"bad value"), L"bad value\n(a/b.cpp:12:Run)");
    // Wide text in the message and UTF-8 in the location both survive.
    EXPECT_EQ(AppendSourceLocation("d\xC3\xA9j\xC3\xA0.cpp:1:f", L"\u00FCber"), L"\u00FCber\n(d\u00E9j\u00E0.cpp:1:f)");
}

// A number is an optional sign, one to eight digits and, if wanted, a point with or without digits
// after it. "12345678" passes and "123456789" does not. The limit applies to the digits before the
// point, as "12345678.123456" shows, and a point cannot come first.
TEST(HelperNumbers, NumberSyntax)
{
    const struct {
        const wchar_t* text;
        bool number;
    } cases[] = {
        {L"13", true},
        {L"+13", true},
        {L"-13", true},
        {L"13.", true},
        {L"12345678", true},
        {L"12345678.123456", true},
        {L"-12345678.5", true},
        {L"0", true},
        {L"", false},
        {L"+", false},
        {L"-", false},
        {L"1..2", false},
        {L"1.2.3", false},
        {L"as12", false},
        {L"1000ups", false},
        {L".5", false},
        {L"-.5", false},
        {L"123456789", false},
        {L"+-1", false},
        {L"1 2", false},
        {L" 12", false},
        // Only ASCII digits count: Arabic-Indic, fullwidth and Devanagari digits are no numbers.
        {L"\u0661\u0662", false},
        {L"\uFF11\uFF12", false},
        {L"1\u0967", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkStringIsNumber(c.text), c.number) << ws2s(c.text);
}

// A scale token is a number directly followed by a percent sign, and the scale is the number as
// written: "13.5%" gives 13.5, not 0.135.
TEST(HelperNumbers, ScaleTokens)
{
    const struct {
        const wchar_t* text;
        bool token;
        float scale;
    } cases[] = {
        {L"13%", true, 13.0f},
        {L"13.5%", true, 13.5f},
        {L"+4%", true, 4.0f},
        {L"-2.25%", true, -2.25f},
        {L"13.%", true, 13.0f},
        {L"13a", false, 0.0f},
        {L"13", false, 0.0f},
        {L"%", false, 0.0f},
        {L"asdf", false, 0.0f},
        {L"%13", false, 0.0f},
        {L"\u0661\u0663%", false, 0.0f},
    };
    // A text that is no token gives scale 0, so the scale alone does not tell a failure. Both
    // functions are asked about each text for that reason.
    for (const auto& c : cases) {
        EXPECT_EQ(checkStringIsScaleToken(c.text), c.token) << ws2s(c.text);
        EXPECT_FLOAT_EQ(getScaleFromScaleToken(c.text), c.scale) << ws2s(c.text);
    }
}

TEST(HelperChecks, SingleTextChecks)
{
    // The two words are matched with their case, so "True" is neither a bool nor true.
    EXPECT_TRUE(checkTokenIsBool(L"true"));
    EXPECT_TRUE(checkTokenIsBool(L"false"));
    EXPECT_FALSE(checkTokenIsBool(L"True"));
    EXPECT_TRUE(isTrueToken(L"true"));
    EXPECT_FALSE(isTrueToken(L"True"));
    EXPECT_FALSE(isTrueToken(L"false"));

    EXPECT_TRUE(isQuotedText(L"\"\""));
    EXPECT_TRUE(isQuotedText(L"\"a b\""));
    // A lone quote is an opening quote, not a quoted text.
    EXPECT_FALSE(isQuotedText(L"\""));
    EXPECT_FALSE(isQuotedText(L"\"a"));

    EXPECT_TRUE(isValidFilepathFormat(L"my_file.txt"));
    // A name without an extension does not have the format of a file path.
    EXPECT_FALSE(isValidFilepathFormat(L"my_file"));

    EXPECT_TRUE(checkStringEndsInZero(L"10"));
    // The checks of the last character have to cope with a text that has none, and answer false.
    EXPECT_FALSE(checkStringEndsInZero(L""));
    EXPECT_TRUE(checkStringEndsInTwo(L"12"));
    EXPECT_FALSE(checkStringEndsInTwo(L"21"));

    EXPECT_TRUE(strContainsStrAtStart(L"asdf", L"as"));
    // An empty text counts as the start and the end of any text, while one longer than the text
    // itself is no match.
    EXPECT_TRUE(strContainsStrAtStart(L"asdf", L""));
    EXPECT_FALSE(strContainsStrAtStart(L"as", L"asdf"));
    EXPECT_TRUE(strContainsStrAtEnd(L"asdf", L"df"));
    EXPECT_TRUE(strContainsStrAtEnd(L"asdf", L""));
    EXPECT_FALSE(strContainsStrAtEnd(L"asdf", L"as"));
}

// A line feed, a carriage return and a form feed are not spaces here, and neither are the
// zero-width characters in the table. Code that skips spaces with this check therefore stops at
// the end of a line.
TEST(HelperChecks, WhiteSpaceIsAFixedSetWithoutLineBreaks)
{
    const struct {
        char32_t c;
        bool space;
    } cases[] = {
        {U'\u3000', true},  {U' ', true},       {U'\t', true},      {U'\v', true},      {U'\u0085', true},
        {U'\u00A0', true},  {U'\u1680', true},  {U'\u2000', true},  {U'\u200A', true},  {U'\u2028', true},
        {U'\u2029', true},  {U'\u202F', true},  {U'\u205F', true},  {U'\n', false},     {U'\f', false},
        {U'\r', false},     {U'\uFEFF', false}, {U'\u200B', false}, {U'\u180E', false}, {U'a', false},
        {U'\0', false},
    };
    // The code points in the table fit into 16 bits, so the cast keeps them on platforms with a
    // narrow wchar_t too. A failure prints the code in hex, since most of them cannot be seen.
    for (const auto& c : cases)
        EXPECT_EQ(isSpaceNotNewline(static_cast<wchar_t>(c.c)), c.space) << std::hex << static_cast<unsigned>(c.c);

    EXPECT_EQ(firstCharInLine(L"%Y"), L'%');
    EXPECT_EQ(firstCharInLine(L" \u3000\tx"), L'x');
    // The line feed is itself the first character that is no space, so it is returned and the x on
    // the next line is not reached.
    EXPECT_EQ(firstCharInLine(L"  \nx"), L'\n');
    // The null character stands for a line with nothing but spaces, and for an empty one.
    EXPECT_EQ(firstCharInLine(L"   "), L'\0');
    EXPECT_EQ(firstCharInLine(L""), L'\0');
}

TEST(HelperChecks, ListChecks)
{
    EXPECT_TRUE(checkStringsAreNumbers({L"13"}));
    EXPECT_TRUE(checkStringsAreNumbers({L"13.123"}));
    // An empty list passes, since it holds nothing that breaks the rule. A caller that needs at
    // least one number has to check the size itself.
    EXPECT_TRUE(checkStringsAreNumbers({}));
    EXPECT_FALSE(checkStringsAreNumbers({L"13", L"x"}));

    EXPECT_TRUE(checkStringsAreQuotes({L"\"asdf\""}));
    EXPECT_FALSE(checkStringsAreQuotes({L"\"asdf"}));
    EXPECT_TRUE(checkStringsAreQuotes({L"\""}));  // one quote is both first and last
    // An empty text has neither a first nor a last character, and fails the check.
    EXPECT_FALSE(checkStringsAreQuotes({L"\"a\"", L""}));
    EXPECT_TRUE(checkStringsAreQuotes({}));

    // Counts from 0 and accepts signed numbers, so "-3" at index 2 is found before "4". -1 means
    // that there is none.
    EXPECT_EQ(indexOfFirstNumber({L"a", L"b", L"-3", L"4"}), 2);
    EXPECT_EQ(indexOfFirstNumber({L"a", L"b"}), -1);
    EXPECT_EQ(indexOfFirstNumber({}), -1);
}

// Each check looks at the arguments named by the indices and passes if all of them fit. An index
// outside the list, below 0 or past the end, makes it false instead of reading there. A lone quote
// fails here, although the list check above accepts it.
TEST(HelperChecks, ArgumentChecks)
{
    using Check = std::function<bool(const Args&, const ArgIndices&)>;
    // The cases refer to these by position. There are ten, so index 10 is the first one past the
    // end; an argument added here shifts the meaning of the indices below.
    const Args args = {L"12", L"-3", L"+5", L"40%", L"\"q\"", L"true", L"default", L"\"", L"word", L"0"};
    const struct {
        const char* name;
        // A std::function, so that the table can hold the plain checks next to the lambda that
        // replaces the arguments with an empty list.
        Check check;
        ArgIndices indices;
        bool result;
    } cases[] = {
        {"numbers", checkArgsAreNumbers, {0, 1, 2, 9}, true},
        {"numbers, one word", checkArgsAreNumbers, {0, 8}, false},
        {"numbers, empty list", checkArgsAreNumbers, {}, true},
        {"numbers, index past end", checkArgsAreNumbers, {0, 10}, false},
        {"numbers, negative index", checkArgsAreNumbers, {-1}, false},
        {"positive", checkArgsArePositiveNumbers, {0, 2, 9}, true},
        {"positive, minus", checkArgsArePositiveNumbers, {1}, false},
        {"positive, word", checkArgsArePositiveNumbers, {8}, false},
        {"scale", checkArgsAreScaleTokens, {3}, true},
        {"scale, number", checkArgsAreScaleTokens, {0}, false},
        {"quotes", checkArgsAreQuotes, {4}, true},
        {"quotes, lone quote", checkArgsAreQuotes, {7}, false},
        {"quotes, out of range", checkArgsAreQuotes, {4, 99}, false},
        {"bool", checkArgsAreBool, {5}, true},
        {"bool, word", checkArgsAreBool, {8}, false},
        {"default", checkArgsAreDefault, {6, 6}, true},
        {"default, word", checkArgsAreDefault, {6, 8}, false},
        {"default, empty args", [](const Args&, const ArgIndices& i) { return checkArgsAreDefault({}, i); }, {0},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.check(args, c.indices), c.result) << c.name;
}

// A colour is either one argument, # with six or eight hex digits, or three to four numbers from
// the index on. Without an alpha it is opaque, 255. The parts stay on the scale of 0 to 255:
// "#FF000080" gives 255, 0, 0 and 128.
TEST(HelperColour, ColourFromArguments)
{
    const struct {
        Args args;
        int index;
        bool failed;
        // Set only when a hex colour was read: a broken one such as "#12G456" reports failed and
        // leaves this false.
        bool fromHex;
        float r, g, b, a;
    } cases[] = {
        {{L"#FF000080"}, 0, false, true, 255, 0, 0, 128},
        {{L"#ff8001"}, 0, false, true, 255, 128, 1, 255},
        {{L"#aBcDeF"}, 0, false, true, 0xAB, 0xCD, 0xEF, 255},
        {{L"10", L"20", L"30"}, 0, false, false, 10, 20, 30, 255},
        {{L"10", L"20", L"30", L"40"}, 0, false, false, 10, 20, 30, 40},
        {{L"10", L"20", L"30", L"x"}, 0, false, false, 10, 20, 30, 255},
        {{L"x", L"1", L"2", L"3"}, 1, false, false, 1, 2, 3, 255},
        // Not clamped; a fraction is cut off; a plus sign is read.
        {{L"300", L"-5.7", L"+7", L"12.9"}, 0, false, false, 300, -5, 7, 12},
        // Failures give opaque white.
        {{L"#12G456"}, 0, true, false, 255, 255, 255, 255},
        {{L"#"}, 0, true, false, 255, 255, 255, 255},
        {{L"#12345"}, 0, true, false, 255, 255, 255, 255},
        {{L"#1234567"}, 0, true, false, 255, 255, 255, 255},
        {{L"#FF00008G"}, 0, true, false, 255, 255, 255, 255},
        {{L"#+12345"}, 0, true, false, 255, 255, 255, 255},
        {{L"#123456", L"1", L"2"}, 0, false, true, 0x12, 0x34, 0x56, 255},
        {{L"10", L"20"}, 0, true, false, 255, 255, 255, 255},
        {{L"10", L"as", L"30"}, 0, true, false, 255, 255, 255, 255},
        {{L"\u0661", L"2", L"3"}, 0, true, false, 255, 255, 255, 255},
        {{L"1", L"2", L"3"}, 3, true, false, 255, 255, 255, 255},
        {{L"1", L"2", L"3"}, -1, true, false, 255, 255, 255, 255},
        {{}, 0, true, false, 255, 255, 255, 255},
    };
    for (const auto& c : cases) {
        // The table has no names, so the label is built from the arguments and the index to tell
        // the cases apart.
        const std::string label = ws2s(joinWithSpaces(c.args)) + " @" + std::to_string(c.index);
        const ColourArg got = getColourFromArg(c.args, c.index);
        EXPECT_EQ(got.failed, c.failed) << label;
        EXPECT_EQ(got.fromHex, c.fromHex) << label;
        EXPECT_FLOAT_EQ(got.colour.r, c.r) << label;
        EXPECT_FLOAT_EQ(got.colour.g, c.g) << label;
        EXPECT_FLOAT_EQ(got.colour.b, c.b) << label;
        EXPECT_FLOAT_EQ(got.colour.a, c.a) << label;
    }
}

// Quotes are removed as a pair. A text with only an opening quote, or a lone quote, comes back
// unchanged.
TEST(HelperText, Quotes)
{
    const struct {
        const wchar_t* text;
        const wchar_t* unquoted;
    } cases[] = {
        {L"\"asdf\"", L"asdf"},
        {L"\"\"", L""},
        {L"\"", L"\""},
        {L"asdf", L"asdf"},
        {L"\"asdf", L"\"asdf"},
        {L"\"a\\\"b\"", L"a\"b"},        // backslash-quote loses its backslash
        {L"\"a\\\\\"", L"a\\"},          // a doubled backslash before the quote keeps one
        {L"\"a\\nb\"", L"a\\nb"},        // other escapes are copied
        {L"\"\\\"", L""},                // the escape ends the text
        {L"\"\\\"x\\\"\"", L"\"x\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveQuotes(c.text), c.unquoted) << ws2s(c.text);

    // An empty text gets both quotes as well, which makes it a quoted text that isQuotedText
    // accepts.
    EXPECT_EQ(AddQuotes(L"fufu"), L"\"fufu\"");
    EXPECT_EQ(AddQuotes(L""), L"\"\"");
}

// Trimming takes one byte order mark off the front, one carriage return off the end and the spaces
// on both sides. In "x \r" the carriage return goes before the space, or the space in front of it
// would stay. The left form leaves the end alone.
TEST(HelperText, Trim)
{
    const struct {
        const wchar_t* text;
        const wchar_t* trimmed;
        const wchar_t* leftTrimmed;
    } cases[] = {
        {L"  ", L"", L""},
        {L"", L"", L""},
        {L" asdf  ", L"asdf", L"asdf  "},
        {L" as  df  ", L"as  df", L"as  df  "},
        {L" as  df", L"as  df", L"as  df"},
        {L"\uFEFF x ", L"x", L"x "},
        {L"\uFEFF\uFEFFx", L"\uFEFFx", L"\uFEFFx"},  // the mark is removed once
        {L"x \r", L"x", L"x \r"},
        {L"x\r\r", L"x\r", L"x\r\r"},  // one carriage return only
        {L"x\n", L"x\n", L"x\n"},      // a line feed is kept
        {L"\fx\f", L"\fx\f", L"\fx\f"},
        {L"\u3000x\u3000\t", L"x", L"x\u3000\t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.text), c.trimmed) << ws2s(c.text);
        EXPECT_EQ(trim_lhs(c.text), c.leftTrimmed) << ws2s(c.text);
    }
}

TEST(HelperText, JoinPadAndReplace)
{
    EXPECT_EQ(joinWithSpaces({L"a", L"b", L"c"}), L"a b c");
    // Empty texts at the front add no space, but one in the middle does: between a and b there are
    // the two spaces around the empty text.
    EXPECT_EQ(joinWithSpaces({L"", L"", L"a", L"", L"b"}), L"a  b");
    EXPECT_EQ(joinWithSpaces({}), L"");

    // The first text is filled with spaces up to the length of the second, 4 + 5 = 9 here. One
    // that is already longer is not cut.
    EXPECT_EQ(pad_string_to_match_string_length("asdf", "123456789"), "asdf     ");
    EXPECT_EQ(pad_string_to_match_string_length("asdf123456789", "123456789"), "asdf123456789");
    EXPECT_EQ(pad_string_to_match_string_length("", "ab"), "  ");
    // The last line is measured with its line feed.
    EXPECT_EQ(pad_string_to_match_string_length("long line\nab", "12345"), "long line\nab  ");

    // The replacement is not searched again. Otherwise putting "aa" in place of "a" would find new
    // matches without end.
    EXPECT_EQ(replaceAll(std::wstring_view(L"aba"), L"a", L"aa"), L"aabaa");
    // Matches are taken from the left and do not overlap: the first two letters become b and the
    // third is left over.
    EXPECT_EQ(replaceAll(std::wstring_view(L"aaa"), L"aa", L"b"), L"ba");
    // An empty search text changes nothing. It would match at each position, so it needs this rule
    // of its own.
    EXPECT_EQ(replaceAll(std::wstring_view(L"abc"), L"", L"x"), L"abc");
    EXPECT_EQ(replaceAll(std::wstring_view(L"ab"), L"abc", L"x"), L"ab");
    std::wstring inPlace = L"x.y.z";
    // The form that takes a std::wstring changes it in place. The calls above build a view
    // explicitly to get the form that returns a new text.
    replaceAll(inPlace, L".", L"::");
    EXPECT_EQ(inPlace, L"x::y::z");
    EXPECT_EQ(replaceAll(std::string_view("\xC3\xBC-\xC3\xBC"), "\xC3\xBC", "u"), "u-u");
}

TEST(HelperText, Utf8Conversions)
{
    // One character for each length in UTF-8, from one to four bytes. The last one also lies
    // outside 16 bits, so it needs two units where wchar_t is narrow.
    const std::wstring text = L"a\u00FC\u20AC\U0001F600";
    EXPECT_EQ(s2ws(ws2s(text)), text);
    EXPECT_EQ(ws2s(text), "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");

    CapturedConsole console;
    // The byte FF cannot occur in UTF-8. The conversion answers with a fixed text and logs an
    // error instead of throwing, so a caller gets a usable string either way.
    EXPECT_EQ(s2ws("\xFF"), L"invalid_string");
    EXPECT_NE(console.error.str().find("failed to convert: "), std::string::npos);
}

TEST(HelperRegex, BrokenPatternsAreLoggedNotThrown)
{
    EXPECT_TRUE(regexMatch(L"abc", L"a.c"));
    EXPECT_FALSE(regexMatch(L"abcd", L"a.c"));  // the whole text must match
    EXPECT_TRUE(strIsValidRegex(L"sv_[0-9]+"));

    {
        // Each block has its own capture, so the counts start at zero and one message cannot hide
        // the lack of another.
        CapturedConsole console;
        EXPECT_FALSE(regexMatch(L"a", L"("));
        EXPECT_EQ(CountOf(console.error.str(), "invalid regex: '('"), 1) << console.error.str();
    }
    {
        CapturedConsole console;
        EXPECT_FALSE(strIsValidRegex(L"[a"));
        EXPECT_EQ(CountOf(console.error.str(), "invalid regex: '[a'"), 1) << console.error.str();
    }
    {
        CapturedConsole console;
        // An empty optional tells a broken pattern from a replacement that found nothing to
        // change.
        EXPECT_EQ(regex_replace(L"x", L"(", L"y"), std::nullopt);
        EXPECT_EQ(CountOf(console.error.str(), "invalid macro expression. src:(, dest:y"), 1) << console.error.str();
    }
    // In the replacement, $& stands for the whole match.
    EXPECT_EQ(regex_replace(L"a1b22", L"[0-9]+", L"<$&>"), L"a<1>b<22>");
    // $2 and $1 are the groups and $$ is a plain dollar sign, so "$2$$$1" reads as v, $ and k.
    EXPECT_EQ(regex_replace(L"k=v", L"(\\w)=(\\w)", L"$2$$$1"), L"v$k");
}

TEST(HelperNumbers, Clamp)
{
    EXPECT_FLOAT_EQ(clamp(3.3f, 1.0f, 3.0f), 3.0f);
    // The bounds may come in either order: 3.0 and 1.0 limit the value just as 1.0 and 3.0 do.
    EXPECT_FLOAT_EQ(clamp(3.3f, 3.0f, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(clamp(-1.0f, 1.0f, 3.0f), 1.0f);
    EXPECT_EQ(clamp_int(5, 10, 0), 5);
    EXPECT_EQ(clamp_int(-5, 10, 0), 0);
    EXPECT_EQ(clamp_int(INT_MAX, INT_MIN, 7), 7);
}

TEST(HelperNumbers, RandomValuesStayInsideTheBounds)
{
    // The bounds may be swapped, equal or as far apart as an int allows. In the widest case the
    // difference is 4294967295, which does not fit into an int, and the pair above 16777216 would
    // lose single values if the draw went through a float.
    const struct {
        int a, b;
    } bounds[] = {
        {-1, 4},
        {4, -1},
        {INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN},
        {INT_MAX - 3, INT_MAX},
        {INT_MIN, INT_MIN + 3},
        {16777217, 16777221},  // beyond float precision
        {7, 7},
    };
    for (const auto& b : bounds) {
        const int low = std::min(b.a, b.b);
        const int high = std::max(b.a, b.b);
        std::set<int> seen;
        // The widest range checked for completeness has six values, -1 to 4. The chance that 1000
        // even draws miss one of them is too small to matter, so the count below does not make the
        // test unreliable.
        for (int i = 0; i < 1000; ++i) {
            const int v = GetRandomVar(b.a, b.b);
            // Fatal, so that a broken range is reported once and not up to a thousand times.
            ASSERT_GE(v, low) << b.a << ".." << b.b;
            ASSERT_LE(v, high) << b.a << ".." << b.b;
            seen.insert(v);
        }
        // Widened before the subtraction, because INT_MAX - INT_MIN would overflow an int.
        if (static_cast<long long>(high) - low <= 5) {  // a narrow range shows every value in 1000 draws
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(high - low + 1)) << b.a << ".." << b.b;
        }
    }
}

// The fraction is cut towards zero, and whatever does not fit afterwards, infinities and NaN
// included, becomes INT32_MIN. A plain cast of such values would be undefined. 2147483647.9 still
// fits once it is cut, while 2147483648.0 does not. INT32_MIN can therefore be a real value or a
// failure.
TEST(HelperNumbers, DoubleToInt32)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::int32_t result;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {-0.5, 0},
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MIN},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-2147483647.5, -2147483647},
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {-1e300, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DoubleToInt32(c.value), c.result) << c.value;
}

TEST(HelperTime, FormatsTheCurrentTime)
{
    // A percent sign without a letter after it is kept as it is.
    EXPECT_EQ(getTime(L"%"), L"%");
    EXPECT_EQ(getTime(L"plain text"), L"plain text");
    // The clock moves on, so the tests compare the shape of the text and not its value.
    const std::wstring year = getTime(L"%Y");
    EXPECT_TRUE(HasShape(year, L"9999")) << ws2s(year);
    const std::wstring stamp = getTime(L"%Y-%m-%d %H:%M:%S");
    EXPECT_TRUE(HasShape(stamp, L"9999-99-99 99:99:99")) << ws2s(stamp);
}

// Global because the clock is handed over as a plain function, which has no other way to get at
// the value set by the test.
std::chrono::steady_clock::time_point g_fakeNow;
std::chrono::steady_clock::time_point FakeNow() { return g_fakeNow; }

// Elapsed time is cut to whole milliseconds and not rounded, so 5,999 microseconds are logged as
// 5.
TEST(HelperTime, CalcTimePassedLogsWholeMillisecondsOfItsClock)
{
    using std::chrono::microseconds;
    struct Case {
        const char* name;
        bool ownClock;  // else the steady clock, read by the call
        microseconds elapsed;
        long long ms;
        bool atLeast;  // the steady clock has moved on by the time it is read
    };
    const Case cases[] = {
        {"5,999 us of its own clock are 5 ms", true, microseconds(5'999), 5, false},
        {"999 us are 0 ms", true, microseconds(999), 0, false},
        {"1,000 us are 1 ms", true, microseconds(1'000), 1, false},
        {"the steady clock without one of its own", false, microseconds(5'000), 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedConsole console;
        if (c.ownClock) {
            // The fake clock starts at a fixed point, and the call reads start plus the elapsed
            // time from it. The difference is exact, and these cases can be compared for equality.
            const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
            g_fakeNow = start + c.elapsed;
            CalcTimePassed(start, L"load \u00FC", &FakeNow);
        } else {
            // Some real time passes between this reading and the one inside the call, so the
            // result is 5 ms or more and only a lower bound can be checked.
            CalcTimePassed(std::chrono::steady_clock::now() - c.elapsed, L"load \u00FC");
        }
        const std::string out = console.debug.str();
        const std::string prefix = "CalcTimePassed: ";
        // Exactly one line is expected, which also makes the search for its position below
        // unambiguous.
        EXPECT_EQ(CountOf(out, prefix), 1) << out;
        const std::size_t start = out.find(prefix);
        ASSERT_NE(start, std::string::npos) << out;
        std::size_t end = start + prefix.size();
        while (end < out.size() && out[end] >= '0' && out[end] <= '9')
            ++end;
        // Without a digit std::stoll would throw, so the test stops here with the captured output
        // as its message.
        ASSERT_GT(end, start + prefix.size()) << out;
        const long long ms = std::stoll(out.substr(start + prefix.size(), end - start - prefix.size()));
        if (c.atLeast) {
            EXPECT_GE(ms, c.ms);
        } else {
            EXPECT_EQ(ms, c.ms);
        }
        // 13 is counted in bytes: the ü takes two in UTF-8, the other characters one each. The
        // comparison ends at the closing parenthesis and leaves open what the console writes after
        // it.
        EXPECT_EQ(out.substr(end, 13), " ms (load \xC3\xBC)") << out;
    }
}

}  // namespace
}  // namespace zav
