#include "Code/90.Utility/ScriptPattern.h"

#include <gtest/gtest.h>

#include <string>

#include "Code/89.Misc/Helper.h"

namespace zav {
namespace {

using CoreUtility::ScriptPattern;
using Result = ScriptPattern::Result;

std::wstring Repeat(std::wstring_view piece, size_t times)
{
    std::wstring text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Replacement texts read as std::regex_replace's default format reads them, and the pattern forms
// the engine's scripts use.
TEST(ScriptPatternTest, ReplacesAsTheEcmaScriptFormatDoes)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        const wchar_t* replacement;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"a1b22", L"[0-9]+", L"<$&>", L"a<1>b<22>"},
        {L"k=v", L"(\\w)=(\\w)", L"$2$$$1", L"v$k"},
        {L"ab", L"b", L"[$0]", L"a[b]"},
        // An unset group gives nothing; so does a group the pattern does not have ("$10" is not "$1"
        // and a '0'); "$01" is group 1.
        {L"xa", L"(y)?a", L"[$1]", L"x[]"},
        {L"ab", L"(a)", L"$10|$01|$2", L"|a|b"},
        {L"abcdefghijkl", L"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", L"$11$10$1", L"kjal"},
        // A '$' before anything else, or at the end, stays.
        {L"ab", L"a", L"$", L"$b"},
        {L"ab", L"a", L"$x${1}", L"$x${1}b"},
        // "$`" runs from the end of the match before; "$'" to the end of the text.
        {L"abcabc", L"b", L"[$`|$']", L"a[a|cabc]ca[ca|c]c"},
        // Empty matches: one between every two characters, and none right after a longer match
        // only where the text ends.
        {L"abc", L"x*", L"-", L"-a-b-c-"},
        {L"", L"x*", L"-", L"-"},
        {L"baaac", L"a*", L"-", L"-b--c-"},
        {L"ab", L"$", L"!", L"ab!"},
        {L"ab", L"^", L"!", L"!ab"},
        {L"a cat", L"c(a)t", L"d$1g", L"a dag"},
        {L"SAY(hi) | SAY(ho)", L"SAY\\((\\w+)\\)", L"asdf $1", L"asdf hi | asdf ho"},
        {L"Hi $name", L"\\$name", L"Mira", L"Hi Mira"},
        {L"UC_CPos 23", L"UC_CPos", L"datavar cur_posType =", L"datavar cur_posType = 23"},
        {L"a\nb", L"\n", L" \\n ", L"a \\n b"},
        // '.' stops at line breaks; "\u" takes four hex digits; text is code points.
        {L"a\nb", L".", L"x", L"x\nx"},
        {L"\u3042\u3044", L"\\u3044", L"i", L"\u3042i"},
        {L"\U0001F600!", L"^.", L"x", L"x!"},
        {L"ab", L"[^]", L"x", L"xx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.pattern) + " / " + NHelper::ws2s(c.replacement));
        const ScriptPattern pattern(c.pattern);
        ASSERT_TRUE(pattern.IsValid());
        std::wstring out;
        const Result result = pattern.Replace(c.text, c.replacement, out);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(result, out == c.text ? Result::noMatch : Result::match);
    }
}

TEST(ScriptPatternTest, MatchWholeNeedsTheWholeText)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        Result expected;
    };
    const Case cases[] = {
        {L"abc", L"a.c", Result::match},
        {L"abcd", L"a.c", Result::noMatch},
        {L"xabc", L"a.c", Result::noMatch},
        {L"ab", L"a|ab", Result::match},
        {L"", L"x*", Result::match},
        {L"", L"x", Result::noMatch},
        {L"sv_12", L"sv_[0-9]+", Result::match},
        {L"var1", L"var.*", Result::match},
        {L"avar", L"var.*", Result::noMatch},
        {L"a.b_7", L"a\\.b_.*", Result::match},
        {L"axb_7", L"a\\.b_.*", Result::noMatch},
        // '$' is the very end, never before a final line break.
        {L"a\n", L"a$\n", Result::noMatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.pattern) + " on " + NHelper::ws2s(c.text));
        EXPECT_EQ(ScriptPattern(c.pattern).MatchWhole(c.text), c.expected);
    }
}

// Patterns that could stall the player or take its memory end at once: refused before compiling,
// refused by the compiler, stopped by the match limits, or answered by PCRE2's own quick checks.
TEST(ScriptPatternTest, CostlyPatternsEndWithinTheirBounds)
{
    const std::wstring nested = Repeat(L"(", 30000) + L"a" + Repeat(L")", 30000);
    EXPECT_EQ(ScriptPattern(nested).State(), ScriptPattern::Compiled::tooLong);
    EXPECT_EQ(ScriptPattern(Repeat(L"a", ScriptPattern::kMaxPatternLength + 1)).State(),
              ScriptPattern::Compiled::tooLong);
    EXPECT_EQ(ScriptPattern(Repeat(L"a", ScriptPattern::kMaxPatternLength)).State(), ScriptPattern::Compiled::ok);
    // Short enough, but nested deeper than the compiler takes.
    EXPECT_EQ(ScriptPattern(Repeat(L"(", 1000) + Repeat(L")", 1000)).State(), ScriptPattern::Compiled::invalid);
    for (const wchar_t* broken : {L"(", L"[", L"([", L"s1(", L"[a"})
        EXPECT_EQ(ScriptPattern(broken).State(), ScriptPattern::Compiled::invalid) << NHelper::ws2s(broken);

    struct Case {
        const char* what;
        const wchar_t* pattern;
        std::wstring text;
        Result replace;
        Result whole;
    };
    const Case cases[] = {
        {"exponential backtracking", L"(a+)+b", Repeat(L"a", 30) + L"cb", Result::tooCostly, Result::tooCostly},
        // Searching, PCRE2 looks for the needed 'c' first; a whole-text match of a long text repeats the
        // group until the depth limit.
        {"the needed 'c' is missing", L"(a|b)*c", Repeat(L"ab", 50000), Result::noMatch, Result::tooCostly},
        {"deep backtracking", L"(a|b)*\\d", Repeat(L"ab", 50000), Result::tooCostly, Result::tooCostly},
        // Each start position alone stays under PCRE2's limits; all of them together do not. The
        // whole-text match tries the first position only.
        {"every start position", L"(?:a|b)*\\d", Repeat(L"ab", 5000), Result::tooCostly, Result::noMatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptPattern pattern(c.pattern);
        ASSERT_TRUE(pattern.IsValid());
        std::wstring out;
        EXPECT_EQ(pattern.Replace(c.text, L"x", out), c.replace);
        EXPECT_EQ(pattern.MatchWhole(c.text), c.whole);
    }
}

TEST(ScriptPatternTest, OutputPastItsBoundIsRefused)
{
    const ScriptPattern pattern(L"a");
    std::wstring out;
    EXPECT_EQ(pattern.Replace(L"aaaa", L"bb", out, 8), Result::match);
    EXPECT_EQ(out, L"bbbbbbbb");
    EXPECT_EQ(pattern.Replace(L"aaaa", L"bb", out, 7), Result::outputTooLong);
    EXPECT_EQ(pattern.Replace(L"xaaax", L"$`$'", out, 7), Result::outputTooLong);
    // Text the pattern leaves counts too.
    EXPECT_EQ(ScriptPattern(L"q").Replace(L"aaaa", L"", out, 3), Result::outputTooLong);
}

}  // namespace
}  // namespace zav
