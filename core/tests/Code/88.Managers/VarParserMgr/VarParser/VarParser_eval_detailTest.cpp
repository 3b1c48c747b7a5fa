// The operations on values: arithmetic with its 32-bit integer rule, bits, strings, comparison,
// indexing of lists and hash maps, and script-function calls.
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_eval_detail.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParserFixture.h"

namespace zav::Calc {
namespace {

using TT = TokenType;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kIntMin = INT_MIN;

using Case = Testing::ExpressionCase;

// Calls seen by the test functions; the function table outlives every test.
int g_argCount = -1;
std::vector<TT> g_argTypes;

std::shared_ptr<Token> RecordArgTypes(const std::deque<std::shared_ptr<Token>>& args, VarParser&)
{
    g_argCount = static_cast<int>(args.size());
    g_argTypes.clear();
    for (const auto& arg : args)
        g_argTypes.push_back(arg->type);
    return std::make_shared<Token>(Token::TrueToken());
}

std::shared_ptr<Token> ReturnUndefined(const std::deque<std::shared_ptr<Token>>&, VarParser&)
{
    return std::make_shared<Token>(Token::UndefinedToken());
}

// Evaluates more text on the same parser, then rejects its input the way library functions do.
std::shared_ptr<Token> ParseThenReject(const std::deque<std::shared_ptr<Token>>&, VarParser& parser)
{
    parser.Parse(L"1 + 1", false);
    parser.ErrorInvalidInput();
    return std::make_shared<Token>(Token::InvalidToken());
}

class VarParserOpsTest : public Testing::VarParserFixture {
protected:
    void SetUp() override
    {
        VarParserFixture::SetUp();
        Mgr().RegisterFunctionForTests(L"zeTestArgTypes", RecordArgTypes);
        Mgr().RegisterFunctionForTests(L"zeTestUndefined", ReturnUndefined);
        Mgr().RegisterFunctionForTests(L"zeTestParseThenReject", ParseThenReject);
        SetUserVar(L"a", ListVar(L"a", {5, 6}));
        SetUserVar(L"empty", ListVar(L"empty", {}));
        SetUserVar(L"minusOne", std::make_shared<Token>(-1.0));
        auto map = std::make_shared<HashMapToken>();
        map->_content[L"1"] = std::make_shared<Token>(Token::StringToken(L"one"));
        map->_content[L"1.500000"] = std::make_shared<Token>(Token::StringToken(L"one and a half"));
        map->_content[L"k"] = std::make_shared<Token>(7.0);
        SetUserVar(L"m", map);
    }


};

TEST_F(VarParserOpsTest, Arithmetic)
{
    ExpectAll({
        {L"7 / 2", TT::INTEGER, 3},
        {L"-7 / 2", TT::INTEGER, -3},
        {L"7 / 2.0", TT::FLOAT, 3.5},
        {L"-7 % 3", TT::INTEGER, -1},
        {L"7.5 % 2", TT::FLOAT, 1.5},
        {L"3 ** 2", TT::INTEGER, 9},
        {L"2 ** -1", TT::INTEGER, 0},
        {L"(-123)", TT::INTEGER, -123},
        // Overflow and division by zero of integers give the lowest 32-bit value.
        {L"1 / 0", TT::INTEGER, kIntMin},
        {L"5 % 0", TT::INTEGER, kIntMin},
        {L"2147483647 + 1", TT::INTEGER, kIntMin},
        {L"65536 * 65536", TT::INTEGER, kIntMin},
        {L"1.0 / 0", TT::FLOAT, kInf},
        {L"3000000000 - 1", TT::FLOAT, 2999999999.0},
    });
    const auto power = parser().Parse(L"3 ** 2.1", false);
    EXPECT_EQ(power->type, TT::FLOAT);
    EXPECT_NEAR(power->number, 10.045109, 1e-6);
    EXPECT_TRUE(std::isnan(parser().Parse(L"0.0 / 0", false)->number));
}

TEST_F(VarParserOpsTest, BitsWorkOnThe32BitPattern)
{
    ExpectAll({
        {L"(~123)", TT::INTEGER, -124},
        {L"(5 & (~4))", TT::INTEGER, 1},
        {L"(7 & (~(1 << 2)))", TT::INTEGER, 3},
        {L"5 | 2", TT::INTEGER, 7},
        {L"1 << 32", TT::INTEGER, 1},
        {L"1 << 33", TT::INTEGER, 2},
        {L"1 << 31", TT::INTEGER, kIntMin},
        {L"1 << -1", TT::INTEGER, kIntMin},
        {L"-8 >> 1", TT::INTEGER, -4},
        // A FLOAT never takes part, whole or not.
        {L"(~2.0)", TT::INVALID},
        {L"3.0 & 1", TT::INVALID},
        {L"1 << 1.0", TT::INVALID},
    });
}

TEST_F(VarParserOpsTest, StringsBooleansAndComparison)
{
    ExpectAll({
        {L"\"ab\" + \"cd\"", TT::STRING, 0, L"abcd"},
        {L"\"ab\" + 1", TT::INVALID},
        {L"\"ab\" - \"cd\"", TT::INVALID},
        {L"\"a\" < \"b\"", TT::INVALID},
        {L"\"ab\" == \"ab\"", TT::BTRUE},
        {L"\"ab\" == \"AB\"", TT::BFALSE},
        {L"true == 1", TT::BFALSE},
        {L"true == false", TT::BFALSE},
        {L"1 == 1.0", TT::BTRUE},
        {L"0 == 0.00", TT::BTRUE},
        {L"0 != 0.01", TT::BTRUE},
        {L"2 <= 2", TT::BTRUE},
        {L"2 > 2.5", TT::BFALSE},
        {L"true && 1", TT::INVALID},
        {L"!1", TT::INVALID},
        {L"-true", TT::INVALID},
        // Lists compare by their shared literal: any two are equal.
        {L"a == empty", TT::BTRUE},
        {L"a != empty", TT::BFALSE},
        {L"a == m", TT::BFALSE},
        {L"a + 1", TT::INVALID},
    });
}

TEST_F(VarParserOpsTest, IndexingLists)
{
    ExpectAll({
        {L"a[1]", TT::INTEGER, 6},
        {L"a[(0 + 1)]", TT::INTEGER, 6},
        {L"a[1.9]", TT::INTEGER, 6},
        // The "-" after "[" is binary and the bracket's operators are dropped: a[1].
        {L"a[-1]", TT::INTEGER, 6},
        {L"a[0 + 1]", TT::INVALID},
        {L"a[1][0]", TT::INVALID},
        {L"a[(-1)]", TT::INVALID},
        {L"a[minusOne]", TT::INVALID},
        {L"a[\"1\"]", TT::INVALID},
        {L"\"ab\"[0]", TT::INVALID},
        {L"x[0]", TT::INVALID},
        {L"[0]", TT::INVALID},
    });

    struct Message {
        const wchar_t* text;
        const wchar_t* error;
    };
    const Message messages[] = {
        {L"a[2]", L"index: '2' out of range: [0, 1]"},
        {L"a[(-1)]", L"index: '-1' out of range: [0, 1]"},
        {L"empty[0]", L"index: '0' out of range. list empty"},
    };
    for (const Message& m : messages) {
        EXPECT_EQ(parser().Parse(m.text, false)->type, TT::INVALID);
        ASSERT_EQ(parser().GetErrors().size(), 1u) << NHelper::ws2s(m.text);
        EXPECT_EQ(parser().GetErrors()[0], m.error);
    }
}

TEST_F(VarParserOpsTest, IndexingHashMaps)
{
    ExpectAll({
        {L"m[\"k\"]", TT::INTEGER, 7},
        // A number stands for its text form.
        {L"m[1]", TT::STRING, 0, L"one"},
        {L"m[1.5]", TT::STRING, 0, L"one and a half"},
        {L"m[\"missing\"]", TT::undefined},
        {L"m[2]", TT::undefined},
        {L"m[true]", TT::INVALID},
    });
    EXPECT_TRUE(parser().GetErrors().empty());
    EXPECT_EQ(EvalDetail::HashMapKeyText(Token(TT::INTEGER, 1)), L"1");
    EXPECT_EQ(EvalDetail::HashMapKeyText(Token(TT::FLOAT, 1.5)), L"1.500000");
    EXPECT_EQ(EvalDetail::HashMapKeyText(Token::StringToken(L"k")), L"k");
}

TEST_F(VarParserOpsTest, FunctionCalls)
{
    Testing::CheckCapture capture;
    ExpectAll({
        {L"zeDevTestFunction()", TT::INTEGER, 3},
        {L"zeDevTestFunction(40)", TT::INTEGER, 40},
        {L"zeTestUndefined()", TT::INVALID},
        {L"zeTestArgTypes(a,)", TT::INVALID},
    });

    g_argCount = -1;
    EXPECT_EQ(parser().Parse(L"zeTestArgTypes()", false)->type, TT::BTRUE);
    EXPECT_EQ(g_argCount, 0);

    // Bare names arrive read; parts with operators arrive as values.
    EXPECT_EQ(parser().Parse(L"zeTestArgTypes(a, 1 + 2, \"s\", -x)", false)->type, TT::BTRUE);
    EXPECT_EQ(g_argTypes, (std::vector<TT>{TT::LIST, TT::INTEGER, TT::STRING, TT::INTEGER}));

    // "&&" closes the call: f gets true alone and its value is joined with false.
    EXPECT_EQ(parser().Parse(L"zeTestArgTypes(true && false)", false)->type, TT::BFALSE);
    EXPECT_EQ(g_argCount, 1);

    EXPECT_EQ(parser().Parse(L"zelistpushback(a, 1)", true)->type, TT::INVALID);
    EXPECT_EQ(capture.Count("function does not exist: 'zelistpushback'"), 1);
    EXPECT_EQ(capture.Checks(), 0);
}

TEST_F(VarParserOpsTest, InnerParseClearsTheOuterErrors)
{
    const auto value = parser().Parse(L"zeTestParseThenReject(nosuchname)", false);
    EXPECT_EQ(value->type, TT::INVALID);
    // The undefined argument was recorded before the inner Parse started again.
    EXPECT_EQ(parser().GetErrors(), (std::vector<std::wstring>{L"invalid input"}));
}

}  // namespace
}  // namespace zav::Calc
