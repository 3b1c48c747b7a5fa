// How script arguments are checked and read: numbers, scale tokens, booleans, quotes and colours.
#include "Code/89.Misc/ScriptArgs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Code/89.Misc/ArgMistake.h"
#include "Code/89.Misc/TextEdit.h"

namespace zav {
namespace {

using namespace NHelper;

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
    for (const auto& c : cases) {
        EXPECT_EQ(checkStringIsScaleToken(c.text), c.token) << ws2s(c.text);
        EXPECT_FLOAT_EQ(getScaleFromScaleToken(c.text), c.scale) << ws2s(c.text);
    }
}

TEST(HelperChecks, SingleTextChecks)
{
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
    EXPECT_FALSE(isValidFilepathFormat(L"my_file"));

    EXPECT_TRUE(checkStringEndsInZero(L"10"));
    EXPECT_FALSE(checkStringEndsInZero(L""));
    EXPECT_TRUE(checkStringEndsInTwo(L"12"));
    EXPECT_FALSE(checkStringEndsInTwo(L"21"));

    EXPECT_TRUE(strContainsStrAtStart(L"asdf", L"as"));
    EXPECT_TRUE(strContainsStrAtStart(L"asdf", L""));
    EXPECT_FALSE(strContainsStrAtStart(L"as", L"asdf"));
    EXPECT_TRUE(strContainsStrAtEnd(L"asdf", L"df"));
    EXPECT_TRUE(strContainsStrAtEnd(L"asdf", L""));
    EXPECT_FALSE(strContainsStrAtEnd(L"asdf", L"as"));
}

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
    for (const auto& c : cases)
        EXPECT_EQ(isSpaceNotNewline(static_cast<wchar_t>(c.c)), c.space) << std::hex << static_cast<unsigned>(c.c);

    EXPECT_EQ(firstCharInLine(L"%Y"), L'%');
    EXPECT_EQ(firstCharInLine(L" \u3000\tx"), L'x');
    EXPECT_EQ(firstCharInLine(L"  \nx"), L'\n');
    EXPECT_EQ(firstCharInLine(L"   "), L'\0');
    EXPECT_EQ(firstCharInLine(L""), L'\0');
}

TEST(HelperChecks, ListChecks)
{
    EXPECT_TRUE(checkStringsAreNumbers({L"13"}));
    EXPECT_TRUE(checkStringsAreNumbers({L"13.123"}));
    EXPECT_TRUE(checkStringsAreNumbers({}));
    EXPECT_FALSE(checkStringsAreNumbers({L"13", L"x"}));

    EXPECT_TRUE(checkStringsAreQuotes({L"\"asdf\""}));
    EXPECT_FALSE(checkStringsAreQuotes({L"\"asdf"}));
    EXPECT_TRUE(checkStringsAreQuotes({L"\""}));  // one quote is both first and last
    EXPECT_FALSE(checkStringsAreQuotes({L"\"a\"", L""}));
    EXPECT_TRUE(checkStringsAreQuotes({}));

    EXPECT_EQ(indexOfFirstNumber({L"a", L"b", L"-3", L"4"}), 2);
    EXPECT_EQ(indexOfFirstNumber({L"a", L"b"}), -1);
    EXPECT_EQ(indexOfFirstNumber({}), -1);
}

TEST(HelperChecks, ArgumentChecks)
{
    using Check = std::function<bool(const Args&, const ArgIndices&)>;
    const Check whole = [](const Args& a, const ArgIndices& i) { return checkArgsAreWholeNumbers(a, i); };
    const Args args = {L"12", L"-3", L"+5", L"40%", L"\"q\"", L"true", L"default", L"\"", L"word", L"0",
                       L"1.5", L"3.0", L"-2.50", L"600ms"};
    const struct {
        const char* name;
        Check check;
        ArgIndices indices;
        bool result;
    } cases[] = {
        {"numbers", checkArgsAreNumbers, {0, 1, 2, 9}, true},
        {"numbers, one word", checkArgsAreNumbers, {0, 8}, false},
        {"numbers, empty list", checkArgsAreNumbers, {}, true},
        {"numbers, index past end", checkArgsAreNumbers, {0, 14}, false},
        {"numbers, negative index", checkArgsAreNumbers, {-1}, false},
        {"positive", checkArgsArePositiveNumbers, {0, 2, 9}, true},
        {"positive, minus", checkArgsArePositiveNumbers, {1}, false},
        {"positive, word", checkArgsArePositiveNumbers, {8}, false},
        {"whole", whole, {0, 1, 2, 9, 11}, true},
        {"whole, a fraction passes to be named", whole, {0, 10}, true},
        {"whole, a word", whole, {8}, false},
        {"whole, a unit", whole, {13}, false},
        {"whole, index past end", whole, {0, 14}, false},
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

    ArgMistake::TakeFractionsFrom(0);

    // A unit is refused as no number; a fraction passes and is noted with the value the handler reads.
    ArgMistake::Clear();
    EXPECT_FALSE(checkArgsAreWholeNumbers(args, {0, 13, 10}));
    ASSERT_TRUE(ArgMistake::Last());
    EXPECT_EQ(ArgMistake::Last()->index, 13u);
    EXPECT_EQ(ArgMistake::Last()->wanted, L"a number");
    EXPECT_TRUE(ArgMistake::TakeFractionsFrom(0).empty()) << "a refused line names no fraction";
    ArgMistake::Clear();

    const struct {
        FractionRead read;
        std::wstring half;
        std::wstring negative;
    } reads[] = {
        {FractionRead::cutOff, L"1", L"-2"},
        {FractionRead::floored, L"1", L"-3"},
    };
    for (const auto& r : reads) {
        EXPECT_TRUE(checkArgsAreWholeNumbers(args, {0, 10, 11, 12}, r.read));
        EXPECT_FALSE(ArgMistake::Last());
        const std::vector<ArgMistake::Fraction> fractions = ArgMistake::TakeFractionsFrom(0);
        ASSERT_EQ(fractions.size(), 2u) << "3.0 is whole";
        EXPECT_EQ(fractions[0].index, 10u);
        EXPECT_EQ(fractions[0].word, L"1.5");
        EXPECT_EQ(fractions[0].takenAs, r.half);
        EXPECT_EQ(fractions[1].index, 12u);
        EXPECT_EQ(fractions[1].takenAs, r.negative);
    }
}

TEST(HelperColour, ColourFromArguments)
{
    const struct {
        Args args;
        int index;
        bool failed;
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

}  // namespace
}  // namespace zav
