// The evaluator: strictly left to right, prefix operators by position, the "&&" short cut, groups,
// brackets and calls, and which failures it logs.
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParserFixture.h"

namespace zav::Calc {
namespace {

using TT = TokenType;

using Case = Testing::ExpressionCase;

using VarParserEvalTest = Testing::VarParserFixture;

TEST_F(VarParserEvalTest, WorkedExamples)
{
    ExpectAll({
        {L"3 + 5 + 8", TT::INTEGER, 16},
        {L"3 + 5.0", TT::FLOAT, 8},
        {L"(3 + 5) * 8", TT::INTEGER, 64},
        {L"3 * (5 + 8)", TT::INTEGER, 39},
        {L"1 + 2 * 3", TT::INTEGER, 9},
        {L"3 + 5 * 5", TT::INTEGER, 40},
        {L"2 ** 3 ** 2", TT::INTEGER, 64},
        {L"zeDevTestFunction(3 + 5 * 5)", TT::INTEGER, 40},
        {L"3+ (zeDevTestFunction(3 + 5 * 5, 50) * 5)", TT::INTEGER, 203},
        {L"(1 - -zeDevTestFunction())", TT::INTEGER, 4},
        {L"(7 & ~4)", TT::INTEGER, 3},
        {L"(true && true) && true", TT::BTRUE},
        {L"true && false", TT::BFALSE},
        {L"false && x", TT::BFALSE},
        {L"3 5", TT::INVALID},
        {L"+ 3 5", TT::INVALID},
        {L"1 + (2 * 3", TT::INTEGER, 6},
    });
}

TEST_F(VarParserEvalTest, PrefixOperatorsAndGroups)
{
    ExpectAll({
        {L"- -5", TT::INTEGER, 5},
        {L"!!true", TT::BTRUE},
        // After an operand a sign is binary again.
        {L"1 + - -2", TT::INVALID},
        {L"1 + !true", TT::INVALID},
        {L"()", TT::BLANK},
        {L")", TT::INVALID},
        {L"(1 + 2))", TT::INVALID},
        {L"]", TT::INVALID},
        {L"1, 2", TT::INTEGER, 2},
        {L"a = 1", TT::INVALID},
        {L"let", TT::LET},
        // A name alone that names nothing is undefined, and that is a success.
        {L"nosuchname", TT::undefined},
        {L"nosuchname == undefined", TT::BTRUE},
        {L"undefined != nosuchname", TT::BFALSE},
        // Compared with anything else it is undefined too, so never equal.
        {L"nosuchname == 1", TT::BFALSE},
        {L"1 != nosuchname", TT::BTRUE},
        {L"nosuchname == \"\"", TT::BFALSE},
        {L"undefined == 1", TT::BFALSE},
        {L"x * 2 + y", TT::INTEGER, 400},
    });
}

TEST_F(VarParserEvalTest, AndShortCutAbandonsEnclosingGroups)
{
    ExpectAll({
        {L"1 + (false && nosuchname)", TT::BFALSE},
        {L"1 == 1 && (2 == 2)", TT::BTRUE},
        {L"nosuchname && true", TT::INVALID},
        // "||" has no short cut and needs two booleans.
        {L"1 == 1 || 2 == 2", TT::INVALID},
        {L"(1 == 1) || (2 == 2)", TT::BTRUE},
    });

    Testing::CheckCapture capture;
    const auto value = parser().Parse(L"(false && nosuchname) || true", true);
    EXPECT_EQ(value->type, TT::BFALSE);
    // The right side was never read.
    for (const std::wstring& error : parser().GetErrors())
        EXPECT_EQ(error.find(L"unknown variable"), std::wstring::npos) << NHelper::ws2s(error);
    EXPECT_EQ(capture.Count("DOES NOT EXIST"), 0);
}

TEST_F(VarParserEvalTest, AndBeforeUnparenthesisedComparisonFailsWithReport)
{
    Testing::CheckCapture capture;
    EXPECT_EQ(parser().Parse(L"1 == 1 && 2 == 2", true)->type, TT::INVALID);
    EXPECT_EQ(capture.Count("invalid expression '1 == 1 && 2 == 2': stopped reading at its end (a comparison "
                            "beside && or || needs its own parentheses)\n"),
              1)
        << capture.Text();
    EXPECT_EQ(capture.Checks(), 0);
}

TEST_F(VarParserEvalTest, LogsOnlyItsTwoMessages)
{
    struct LogCase {
        const wchar_t* text;
        const char* logged;  // nullptr: neither message
    };
    SetUserVar(L"a", ListVar(L"a", {5, 6}));
    const LogCase cases[] = {
        {L"5 -", "invalid expression: lack of values"},
        {L"1 + - -2", "invalid expression: lack of values"},
        {L"3 5", "invalid expression: no ops, but 2+ values"},
        {L"+ 3 5", nullptr},
        // An unclosed bracket leaves the container and the index: no message.
        {L"a[1", "invalid expression: no ops, but 2+ values"},
        {L"a[1 2", nullptr},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.text));
        Testing::CheckCapture capture;
        EXPECT_EQ(parser().Parse(c.text, false)->type, TT::INVALID);
        const int lack = capture.Count("invalid expression: lack of values");
        const int noOps = capture.Count("invalid expression: no ops, but 2+ values");
        EXPECT_EQ(lack + noOps, c.logged ? 1 : 0) << capture.Text();
        if (c.logged) {
            EXPECT_EQ(capture.Count(c.logged), 1);
        }
        EXPECT_EQ(capture.Checks(), 0);
    }
}

TEST_F(VarParserEvalTest, ValuesAreSharedNotCopied)
{
    SetUserVar(L"a", ListVar(L"a", {5, 6}));
    const auto list = std::static_pointer_cast<ListToken>(UserVarValue(L"a"));
    EXPECT_EQ(parser().Parse(L"a", false), list);
    EXPECT_EQ(parser().Parse(L"((a))", false), list);
    EXPECT_EQ(parser().Parse(L"a[1]", false), list->_content[1]);
}

TEST_F(VarParserEvalTest, EvalTakesAHandBuiltSequence)
{
    // As the variable commands run "+=": current value, operator, new value.
    auto op = std::make_shared<Token>();
    op->type = TT::PLUS;
    op->literal = L"+";
    std::shared_ptr<Token> result;
    ASSERT_TRUE(parser().Eval(result, {std::make_shared<Token>(5.0), op, std::make_shared<Token>(2.5)}));
    EXPECT_EQ(result->type, TT::FLOAT);
    EXPECT_EQ(result->number, 7.5);
}

}  // namespace
}  // namespace zav::Calc
