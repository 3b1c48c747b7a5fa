// The text functions, called through expressions.
#include <string>

#include <gtest/gtest.h>

#include "ScriptFunctionCases.h"
#include "Support/LogCapture.h"
#include "VarParserMgrFixture.h"

namespace zav::Testing {
namespace {

using Calc::TokenType;
using StringFunctionsTest = VarParserMgrFixture;

// Positions and lengths are counted in code points, with a backslash and the character after it
// kept together as one. The raw literals hand the parser those two characters, not a line feed. In
// "a\na" the unit at index 1 is therefore the whole "\n".
TEST_F(StringFunctionsTest, SubstringAndRemoveSuffixCountCodePointsAndKeepEscapedPairs)
{
    // A fractional start is cut, so 4.9 reads index 4. The range must lie inside the text: start 3
    // with length 3 ends at 6, past the 5 characters of "asdf2", and the call fails instead of
    // returning a shorter piece. A length of 0 is allowed and gives an empty text.
    ExpectCases({
        {LR"(zeSubstring("asdf2", 0, 1))", kString, L"a"},
        {LR"(zeSubstring("asdf2", 1, 1))", kString, L"s"},
        {LR"(zeSubstring("asdf2", 0, 0))", kString, L""},
        {LR"(zeSubstring("asdf2", 4.9, 1))", kString, L"2"},
        {LR"(zeSubstring("a\na", 1, 1))", kString, LR"(\n)"},
        {LR"(zeSubstring("a\n\na", 1, 2))", kString, LR"(\n\n)"},
        // One code point each, whatever their size in UTF-8 or UTF-16.
        {L"zeSubstring(\"\u3042\U0001F600b\", 1, 2)", kString, L"\U0001F600b"},
        {LR"(zeSubstring("asdf2", 3, 3))", kInvalid, L"invalid"},
        {LR"(zeSubstring("asdf2", -1, 2))", kInvalid, L"invalid"},
        {LR"(zeSubstring("asdf2", 1))", kInvalid, L"invalid"},
        {LR"(zeSubstring(5, 0, 1))", kInvalid, L"invalid"},
        // The end is summed in 64 bits: 32 bits would wrap to a negative bound and let it through.
        {LR"(zeSubstring("asdf2", 2000000000, 2000000000))", kInvalid, L"invalid"},
        {LR"(zeSubstring("asdf2", 2147483647, 2147483647))", kInvalid, L"invalid"},

        {LR"(zeRemoveSuffix("image.png", ".png"))", kString, L"image"},
        {LR"(zeRemoveSuffix("image.png", ".jpg"))", kInvalid, L"invalid"},
        {LR"(zeRemoveSuffix("image.png", 4))", kString, L"image"},
        {LR"(zeRemoveSuffix("image.png", ""))", kString, L"image.png"},
        {LR"(zeRemoveSuffix("ab", 5))", kInvalid, L"invalid"},
        {LR"(zeRemoveSuffix("ab", 2))", kString, L""},
        {LR"(zeRemoveSuffix("ab", -1))", kInvalid, L"invalid"},
        {LR"(zeRemoveSuffix("a\nb", 1))", kString, LR"(a\n)"},
        {L"zeRemoveSuffix(\"\u3042\u3044\u3046\", 1)", kString, L"\u3042\u3044"},
        {LR"(zeRemoveSuffix("ab", true))", kInvalid, L"invalid"},
    });
}

// The functions put their result back into quotes and evaluate it once more. Quotes inside
// therefore need their escape again, and groups in braces are expanded on the way.
TEST_F(StringFunctionsTest, ReevaluatedResultsKeepAnEscapedQuoteAndExpandGroups)
{
    // Has to exist before the cases run, since it counts messages logged while they are evaluated.
    LogCapture log;
    ExpectCases({
        // The argument's \" arrives as a bare quote; it is written back escaped, so it survives.
        {LR"(zeSubstring("say \"hi\" now", 4, 4))", kString, LR"("hi")"},
        {LR"(zeRemoveSuffix("say \"hi\"", "\""))", kString, LR"(say "hi)"},
        {LR"(zeStringRemoveFormat("<b>\"quoted\"</>"))", kString, LR"("quoted")"},
        // Evaluated once more: braces brought together by the call make a group, which is expanded.
        {LR"(zeStringRemoveFormat("{<>{name}<>}"))", kString, L"fufu"},
    });
    // A quote written back without its escape would end the text early and be logged with this
    // message.
    EXPECT_EQ(log.Count("is an invalid string"), 0) << log.Text();

    // A lone backslash at the end escapes the closing quote: the text does not evaluate back.
    const auto value = Evaluate(LR"(zeStringRemoveFormat("a\<b>"))");
    // The failed second evaluation still gives a string, an empty one, and not INVALID. The log
    // line is what tells it from a result that is really empty.
    EXPECT_EQ(value->type, kString);
    EXPECT_EQ(Shown(*value), L"");
    // Removing the tag leaves a and a backslash. Once quoted, the backslash takes the closing
    // quote for itself, and the message shows the text in that form.
    EXPECT_EQ(log.Count("\"a\\\" is an invalid string. returning empty string."), 1) << log.Text();
}

TEST_F(StringFunctionsTest, NumbersToTextAndBack)
{
    // 1e308 written out: 309 digits, the point and six decimals.
    const auto big = Evaluate(L"zeNumberToString(1" + std::wstring(308, L'0') + L")");
    ASSERT_EQ(big->type, kString);
    const std::wstring bigText = big->GetDebugString();
    // 309 digits + 1 point + 6 decimals = 316.
    EXPECT_EQ(bigText.size(), 316u);
    // The digits after the zeros belong to the double nearest to 1e308, which is written out
    // exactly and not rounded to a neat power of ten.
    EXPECT_TRUE(bigText.starts_with(L"1000000000000000010979")) << NHelper::ws2s(bigText);
    EXPECT_TRUE(bigText.ends_with(L".000000"));

    // Six decimals are the default. Fewer are cut and not rounded, so 2.999 with 2 gives 2.99;
    // more are filled with zeros. The way back goes through single precision: 3.15 returns as
    // 3.1500000953674316, and 12345678.9 lands on 12345679 because floats of that size are 1
    // apart. A whole value becomes an integer, which is why "+42.0" gives 42.
    ExpectCases({
        {L"zeNumberToString(3.15)", kString, L"3.150000"},
        {L"zeNumberToString(3.15, 2)", kString, L"3.15"},
        {L"zeNumberToString(3.15, 4)", kString, L"3.1500"},
        {L"zeNumberToString(3.15, 0)", kString, L"3"},
        {L"zeNumberToString(2.999, 2)", kString, L"2.99"},
        {L"zeNumberToString(3.15, 8)", kString, L"3.15000000"},
        {L"zeNumberToString(5)", kString, L"5.000000"},
        {L"zeNumberToString(-0.5, 1)", kString, L"-0.5"},
        {L"zeNumberToString(3.15, 2.9)", kString, L"3.15"},
        {L"zeNumberToString(3.15, -1)", kInvalid, L"invalid"},
        {LR"(zeNumberToString("3"))", kInvalid, L"invalid"},
        {L"zeNumberToString()", kInvalid, L"invalid"},
        {L"zeNumberToString(1, 2, 3)", kInvalid, L"invalid"},
        // Zeros past the sixth decimal say nothing; a count that would take gigabytes is refused.
        {L"zeNumberToString(1, 2000000000)", kInvalid, L"invalid"},

        {LR"(zeStringToNumber("3.15"))", kFloat, L"3.1500000953674316"},
        {LR"(zeStringToNumber("42"))", kInt, L"42"},
        {LR"(zeStringToNumber("+42.0"))", kInt, L"42"},
        {LR"(zeStringToNumber("-7"))", kInt, L"-7"},
        {LR"(zeStringToNumber("5."))", kInt, L"5"},
        {LR"(zeStringToNumber("12345678.9"))", kInt, L"12345679"},
        {LR"(zeStringToNumber(".5"))", kInvalid, L"invalid"},
        {LR"(zeStringToNumber(" 5"))", kInvalid, L"invalid"},
        {LR"(zeStringToNumber("1e3"))", kInvalid, L"invalid"},
        {LR"(zeStringToNumber("123456789"))", kInvalid, L"invalid"},
        {L"zeStringToNumber(\"0." + std::wstring(60, L'0') + L"1\")", kInvalid, L"invalid"},
        {L"zeStringToNumber(5)", kInvalid, L"invalid"},
    });
}

// Matches may overlap: "aa" is found in "aaa" at 0 and at 1, which makes 2. An empty search text
// is refused in "a" but counts 0 in an empty text.
TEST_F(StringFunctionsTest, CountingAndRemovingFormat)
{
    // In the format cases, whatever stands between < and > is dropped and the text around it is
    // kept, blanks included. A < that is not closed takes the rest of the text with it, so "a<b"
    // gives "a", while a > without an opening stays.
    ExpectCases({
        {LR"(zeSubstringCount("asdf2", "as"))", kInt, L"1"},
        {LR"(zeSubstringCount("asdfas2", "as"))", kInt, L"2"},
        {LR"(zeSubstringCount("aaa", "aa"))", kInt, L"2"},
        {LR"(zeSubstringCount("\n\n", "\n"))", kInt, L"2"},
        {LR"(zeSubstringCount("\n\nas\n", "\n"))", kInt, L"3"},
        {L"zeSubstringCount(\"\U0001F600\U0001F600\", \"\U0001F600\")", kInt, L"2"},
        {LR"(zeSubstringCount("a\"b", "\""))", kInt, L"1"},
        {LR"(zeSubstringCount("a", "abc"))", kInt, L"0"},
        {LR"(zeSubstringCount("", ""))", kInt, L"0"},
        {LR"(zeSubstringCount("a", ""))", kInvalid, L"invalid"},
        {LR"(zeSubstringCount("a", 1))", kInvalid, L"invalid"},

        {LR"(zeStringRemoveFormat("fufu<>haha</>daiji"))", kString, L"fufuhahadaiji"},
        {LR"(zeStringRemoveFormat("fufu<textColour 255 0 0 | ruby asdf>haha</>daiji"))", kString,
         L"fufuhahadaiji"},
        {LR"(zeStringRemoveFormat("fufu<>haha</>daiji    new<ruby asdf>fufu</>!"))", kString,
         L"fufuhahadaiji    newfufu!"},
        {LR"(zeStringRemoveFormat("a<b"))", kString, L"a"},
        {LR"(zeStringRemoveFormat("a>b"))", kString, L"a>b"},
        {LR"(zeStringRemoveFormat(3))", kInvalid, L"invalid"},
    });
}

}  // namespace
}  // namespace zav::Testing
