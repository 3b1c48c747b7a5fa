// The key, clock, random and arithmetic functions, called through expressions.
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "ScriptFunctionCases.h"
#include "Support/LogCapture.h"
#include "VarParserMgrFixture.h"

namespace zav::Testing {
namespace {

using Calc::TokenType;
using KeyMathFunctionsTest = VarParserMgrFixture;

// One key press is followed through six frames. Down is true in the first frame only, pressed
// starts with the third, and free stays false until the release. In the second frame all three
// read false, so a script can't take "not pressed" to mean "free".
TEST_F(KeyMathFunctionsTest, AKeyPressReadsDownThenNothingThenPressedThenFree)
{
    CInputMgr& input = CInputMgr::Create();
    // The press is reported inside a started frame, ahead of the loop's first EndFrame and
    // StartFrame pair, so the first row reads the frame after the report.
    input.StartFrame();
    input.UpdateZavKeyState(L"space", TriggerKeyState::down);

    struct Frame {
        bool release;
        const wchar_t* free;
        const wchar_t* down;
        const wchar_t* pressed;
    };
    // The rows are consecutive frames of the same press, not separate cases: adding, dropping or
    // moving one shifts what the later rows must expect.
    const Frame frames[] = {
        {false, L"false", L"true", L"false"},   // the first frame of the press
        {false, L"false", L"false", L"false"},  // the second
        {false, L"false", L"false", L"true"},   // held
        {false, L"false", L"false", L"true"},
        {true, L"true", L"false", L"false"},  // the frame after the release
        {false, L"true", L"false", L"false"},
    };
    int number = 0;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(number++);
        // The release goes in before the frame turns, so the row that carries it already reads the
        // key as free.
        if (frame.release)
            input.UpdateZavKeyState(L"space", TriggerKeyState::up);
        input.EndFrame();
        input.StartFrame();
        EXPECT_EQ(Evaluate(LR"(zeKeyFree("space"))")->literal, frame.free);
        EXPECT_EQ(Evaluate(LR"(zeKeyDown("space"))")->literal, frame.down);
        EXPECT_EQ(Evaluate(LR"(zeKeyPressed("space"))")->literal, frame.pressed);
    }

    // No state was ever reported for "f1", and it still reads as free: a known key needs no event
    // first.
    ExpectCases({
        {LR"(zeKeyFree("f1"))", TokenType::BTRUE, L"true"},
        // Key names are exact: capitals name no key.
        {LR"(zeKeyFree("F1"))", kInvalid, L"invalid"},
        {LR"(zeKeyDown("nokey"))", kInvalid, L"invalid"},
        {L"zeKeyPressed(1)", kInvalid, L"invalid"},
        {L"zeKeyFree()", kInvalid, L"invalid"},
    });
    // The checks in this body are EXPECTs, so a failed one still gets here. An ASSERT would return
    // early and leave the manager, with its key states, to later tests.
    CInputMgr::Destroy();
}

TEST_F(KeyMathFunctionsTest, MinMaxRoundingAndTheMathGroup)
{
    // Halves round away from zero (2.5 to 3, -2.5 to -3), while zeFloor goes down (-0.5 to -1).
    // Arguments outside a function's domain give a float "nan", not an invalid value. The odd
    // result of z_to_r(100) is 100 times 0.01 held in single precision, 0.009999999776482582.
    ExpectCases({
        {L"zeMin(-1)", kInt, L"-1"},
        {L"zeMin(0, -1)", kInt, L"-1"},
        {L"zeMin(3, 5, 7)", kInt, L"3"},
        {L"zeMax(3, 7, 5)", kInt, L"7"},
        // A number by value: the kind follows the value, not the argument.
        {L"zeMin(2.5, 4)", kFloat, L"2.5"},
        {L"zeMax(2.5, 4)", kInt, L"4"},
        {L"zeMin()", kInvalid, L"invalid"},
        {LR"(zeMax(1, "2"))", kInvalid, L"invalid"},

        {L"zeRoundToInteger(3.12)", kInt, L"3"},
        {L"zeRoundToInteger(2.5)", kInt, L"3"},
        {L"zeRoundToInteger(-2.5)", kInt, L"-3"},
        {L"zeFloor(-0.5)", kInt, L"-1"},
        {L"zeFloor(-2.5)", kInt, L"-3"},
        // Single precision first: 16777217.5 is held as 16777218.
        {L"zeFloor(16777217.5)", kInt, L"16777218"},
        // Beyond 32 bits, as an integer overflow in an expression.
        {L"zeRoundToInteger(30000000000)", kInt, L"-2147483648"},
        {L"zeFloor(1, 2)", kInvalid, L"invalid"},

        {L"zeMath::pi()", kFloat, L"3.141592653589793"},
        {L"zeMath::pi(1)", kInvalid, L"invalid"},
        {L"zeMath::deg(zeMath::pi())", kFloat, L"180"},
        {L"zeMath::deg(0)", kFloat, L"0"},
        {L"zeMath::rad(180)", kFloat, L"3.141592653589793"},
        {L"zeMath::r_to_z(2)", kFloat, L"200"},
        {L"zeMath::z_to_r(100)", kFloat, L"0.9999999776482582"},
        {L"zeMath::abs(-3)", kInt, L"3"},
        {L"zeMath::abs(-3.145)", kFloat, L"3.145"},
        {L"zeMath::sin(0)", kFloat, L"0"},
        {L"zeMath::sin(zeMath::pi() / 2)", kFloat, L"1"},
        {L"zeMath::cos(0)", kFloat, L"1"},
        {L"zeMath::cos(zeMath::pi() / 2)", kFloat, L"6.123233995736766e-17"},
        {L"zeMath::tan(0)", kFloat, L"0"},
        {L"zeMath::atan2(1, 0)", kFloat, L"1.5707963267948966"},
        {L"zeMath::atan2(1)", kInvalid, L"invalid"},
        {L"zeMath::sqrt(9)", kFloat, L"3"},
        {L"zeMath::sqrt(-1)", kFloat, L"nan"},
        {L"zeMath::asin(2)", kFloat, L"nan"},
        {L"zeMath::sqrt()", kInvalid, L"invalid"},
    });
    // Compared with a tolerance because pi / 6 has no exact double, so the sine may miss 0.5 in
    // its last digits.
    EXPECT_NEAR(Evaluate(L"zeMath::sin(zeMath::pi() / 6)")->number, 0.5, 1e-15);

    // Qualified names are whole keys: neither the group alone nor another case names a function.
    LogCapture log;
    EXPECT_EQ(Evaluate(L"zemath::sin(0)")->type, kInvalid);
    EXPECT_EQ(log.Count("function does not exist: 'zemath::sin'"), 1) << log.Text();
    EXPECT_EQ(Evaluate(L"zeMath(0)")->type, kInvalid);
    EXPECT_EQ(log.Count("function does not exist: 'zeMath'"), 1) << log.Text();
}

TEST_F(KeyMathFunctionsTest, RandomDrawsFromTheRangeInEitherOrder)
{
    // Both bounds are inclusive and hold after the arguments lose their fractions toward zero: 2.9
    // and 7.9 give 2 to 7, -3.9 gives -3.
    struct Range {
        const wchar_t* expression;
        int low;
        int high;
    };
    const Range ranges[] = {{L"zeRandom(5, 3)", 3, 5},
                            {L"zeRandom(3, 5)", 3, 5},
                            {L"zeRandom(2.9, 7.9)", 2, 7},
                            {L"zeRandom(-3.9, 0)", -3, 0},
                            {L"zeRandom(4, 4)", 4, 4}};
    for (const auto& [expression, low, high] : ranges) {
        SCOPED_TRACE(NHelper::ws2s(expression));
        std::set<int> seen;
        // The widest range has six values. With even draws, the chance that 200 of them miss a
        // given one is (5/6)^200, about 1.5e-16, so the count below doesn't fail by luck.
        for (int draw = 0; draw < 200; ++draw) {
            const auto value = Evaluate(expression);
            ASSERT_EQ(value->type, kInt);
            ASSERT_GE(value->number, low);
            ASSERT_LE(value->number, high);
            seen.insert(static_cast<int>(value->number));
        }
        // Since each draw was within the bounds, a full count proves that every integer came up,
        // both ends included: 7 - 2 + 1 = 6 for the third range.
        EXPECT_EQ(seen.size(), static_cast<size_t>(high - low + 1));
    }

    // Another count of numbers fails the call without a message of its own.
    for (const wchar_t* expression : {L"zeRandom(1)", L"zeRandom()", L"zeRandom(1, 2, 3)"}) {
        SCOPED_TRACE(NHelper::ws2s(expression));
        EXPECT_EQ(Evaluate(expression)->type, kInvalid);
        EXPECT_TRUE(CVarParserMgr::GetInstance().GetVarParser()->GetErrors().empty());
    }
    ExpectCases({{LR"(zeRandom(1, "2"))", kInvalid, L"invalid"}});
}

TEST_F(KeyMathFunctionsTest, TimeNowFormatsTheLocalTime)
{
    const auto stamp = Evaluate(LR"(zeTimeNow("%y%m%d_%H%M%S"))");
    ASSERT_EQ(stamp->type, kString);
    const std::wstring text = stamp->GetDebugString();
    // Six digits, an underscore and six digits make 13 characters, with the underscore at index 6.
    // Only this shape is checked, as the digits change with the clock.
    ASSERT_EQ(text.size(), 13u) << NHelper::ws2s(text);
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_TRUE(i == 6 ? text[i] == L'_' : (text[i] >= L'0' && text[i] <= L'9')) << NHelper::ws2s(text);

    // An empty format is valid and gives an empty string; a number is not converted into a format.
    ExpectCases({
        {LR"(zeTimeNow(""))", kString, L""},
        {L"zeTimeNow(1)", kInvalid, L"invalid"},
    });
}

}  // namespace
}  // namespace zav::Testing
