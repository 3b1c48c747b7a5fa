/*
 * Checks how the variable parser manager rewrites script text: parenthesised groups, {{ }} groups,
 * whole lines, and expressions reduced to one text or number. The tests run tables of input and
 * expected text against the one manager that the fixture keeps, with the fixture's user variables
 * as the data behind the names. The parenthesis form puts a string in quotes, as in "fufu", while
 * the brace form inserts it bare. Malformed input has fixed outcomes too, which the tables pin
 * down.
 */
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"

#include <string>

#include <gtest/gtest.h>

#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"
#include "VarParserMgrFixture.h"

namespace zav::Testing {
namespace {

using EvaluateParenthesesTest = VarParserMgrFixture;

TEST_F(EvaluateParenthesesTest, ReplacesGroupsThatStartAWordOrFollowASign)
{
    const struct {
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {L"(name) (x) (y) (z)", L"\"fufu\" 100 200 300"},
        {L"(name) ringo.png (x + 300) (y) (z - 200)", L"\"fufu\" ringo.png 400 200 100"},
        {L"localmovex (name) -(x)ups", L"localmovex \"fufu\" -100ups"},
        {L"localmovex (name) +(x)ups", L"localmovex \"fufu\" +100ups"},
        {L"jump (x)test", L"jump 100test"},
        {L"(x)ups", L"100ups"},
        {L"localmovex id0 (-speed)ups", L"localmovex id0 -100ups"},
        {L"localmovex id0 -(speed)ups", L"localmovex id0 -100ups"},
        {L"localmovex id0 (speed * -1)ups", L"localmovex id0 -100ups"},
        // Call syntax stays text, inner groups included.
        {L" var C = zeRoundToInteger(A+(B*2)-1) ", L" var C = zeRoundToInteger(A+(B*2)-1) "},
        // Quoted parts are left alone.
        {L"say \"(x)\" (x)", L"say \"(x)\" 100"},
        // Brace groups are expanded inside and beside parenthesised groups.
        {L"({{x}} + 1)", L"101"},
        {L"{{x}} (x)", L"100 100"},
        // A list value is handed on by the name of its variable.
        {L"(listA)", L"listA"},
        // Malformed text.
        {L"{{{}}}", L"__error_expression__"},
        {L"a}}b", L"__error_expression__"},
        {L"a (b", L"a "},
        {L") (x) c", L") "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mgr().EvaluateParentheses(c.text, true), c.expected) << NHelper::ws2s(c.text);
}

// With a limit of two words the evaluated condition counts as one word, so "if" and "true" use up
// the limit and the rest, (y) included, is copied as it stands.
TEST_F(EvaluateParenthesesTest, AWordLimitStopsAfterTheConditionAndCopiesTheRest)
{
    const struct {
        std::wstring text;
        std::wstring expected;
        // The index refers to the input text, not to the result: in the first case 19 is the space
        // after the outer closing parenthesis, a point the result reaches at 7.
        int32_t stopIndex;
    } cases[] = {
        {L"if ( ( x == 100 ) ) asdf (y) ", L"if true asdf (y) ", 19},
        {L" if true var asdf = ( listA ) ", L" if true var asdf = ( listA ) ", 8},
        {L" if true var asdf = {{ ( listA ) }} ", L" if true var asdf = {{ ( listA ) }} ", 8},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a call that leaves the index alone fails the
        // comparison.
        int32_t stopIndex = -5;
        EXPECT_EQ(Mgr().EvaluateParentheses(c.text, false, 2, stopIndex), c.expected) << NHelper::ws2s(c.text);
        EXPECT_EQ(stopIndex, c.stopIndex) << NHelper::ws2s(c.text);
    }

    // With a limit of -1 the index argument is not written, so the caller keeps the value it
    // passed in.
    int32_t untouched = 77;
    EXPECT_EQ(Mgr().EvaluateParentheses(L" if true var asdf = 3 ", false, -1, untouched), L" if true var asdf = 3 ");
    EXPECT_EQ(untouched, 77);
}

TEST_F(EvaluateParenthesesTest, AFunctionChangingAListVariableHandsTheVariableOnByName)
{
    // The call has two effects: it pushes listA[1], which is 1, onto the stored listB, and the
    // group is then replaced by the name listB rather than by the list's content.
    EXPECT_EQ(Mgr().EvaluateParentheses(L"var listB = (zeListPushBack( listB, listA[1] ))", true),
              L"var listB = listB");
    EXPECT_EQ(ListNumbers(L"listB"), std::vector<double>{1});
    EXPECT_EQ(ListNumbers(L"listA"), (std::vector<double>{0, 1, 2}));
}

using EvaluateBracketsTest = VarParserMgrFixture;

TEST_F(EvaluateBracketsTest, ReplacesBraceGroupsByPlainText)
{
    const struct {
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {L"Hello {{name}}!", L"Hello fufu!"},
        {L"{{x}} and {{ y + 1 }}", L"100 and 201"},
        {L"say \"{{x}}\"", L"say \"{{x}}\""},
        {L"abc {{x", L"abc "},
        // A stray "}}" loses one brace.
        {L"a}}b", L"a}b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mgr().EvaluateBrackets(c.text, true), c.expected) << NHelper::ws2s(c.text);
}

// The one-argument form drops the enclosing quotes, so {{x}} is expanded. With the flag set the
// quotes stay and shield what they enclose.
TEST_F(EvaluateBracketsTest, OnlyTheArgumentFormStripsEnclosingQuotes)
{
    EXPECT_EQ(Mgr().EvaluateBrackets(L"\"{{x}} points\""), L"100 points");
    EXPECT_EQ(Mgr().EvaluateBrackets(L"\"{{x}} points\"", true), L"\"{{x}} points\"");
}

TEST_F(EvaluateBracketsTest, ABraceGroupInsideAnotherIsRefusedWithAnError)
{
    LogCapture log;
    EXPECT_EQ(Mgr().EvaluateBrackets(L"{{ a {{ b }} }}", true), L"{{ a {{ b }} }}");
    EXPECT_EQ(log.Count("found bracket inside bracket. invalid."), 1) << log.Text();
}

using VarParserMgrTextTest = VarParserMgrFixture;

TEST_F(VarParserMgrTextTest, EvaluateLineRunsBothPasses)
{
    EXPECT_EQ(Mgr().EvaluateLine(L"(x) {{y}}"), L"100 200");
    EXPECT_EQ(Mgr().EvaluateLine(L"\"(x) {{y}}\""), L"100 200");
}

// Float results carry six decimals, unlike the 100 that EvaluateBrackets gives for the same x. In
// the quoted case the quotes go and {{x}} becomes 100 before the remaining text is evaluated.
TEST_F(VarParserMgrTextTest, ExpandVariableLineGivesCanonicalText)
{
    const struct {
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {L"x", L"100.000000"},
        {L"\"{{x}}\"", L"100.000000"},
        {L"x / 8.0", L"12.500000"},
        {L"name", L"fufu"},
        {L"x == 100", L"true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mgr().ExpandVariableLine(c.text), c.expected) << NHelper::ws2s(c.text);
}

// The second half of the pair is the failure flag. A failure gives the number 0.0, so the flag is
// what tells it from a real zero.
TEST_F(VarParserMgrTextTest, ParseZavNumberExpressionGivesTheNumberOrAFailureWithLocation)
{
    EXPECT_EQ(Mgr().ParseZavNumberExpression(L"x + 1"), std::make_pair(101.0, false));
    EXPECT_EQ(Mgr().ParseZavNumberExpression(L"\"{{y}}\""), std::make_pair(200.0, false));

    LogCapture log;
    EXPECT_EQ(Mgr().ParseZavNumberExpression(L"name"), std::make_pair(0.0, true));
    EXPECT_EQ(log.Count("name does not evaluate to a number. result: '\"fufu\"'\n("), 1) << log.Text();
    EXPECT_EQ(log.Count(":ParseZavNumberExpression)"), 1) << log.Text();
}

}  // namespace
}  // namespace zav::Testing
