// Script variables: construction, the setters that never write into a shared token, names, and the
// stores that hold variables by value.
#include "Code/88.Managers/VarParserMgr/VNVar.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Calc::TokenType;

using Captured = Testing::CheckCapture;

// The number constructor picks the type from the value: 3.0f has no fraction and becomes an
// INTEGER, 2.5f becomes a FLOAT, and both leave the literal empty. Strings and booleans work the
// other way round, with their text in the literal and 0 as the number.
TEST(VNVarTest, ConstructorsMakeTheValueOfTheirKind)
{
    const struct {
        const char* name;
        VNVar var;
        TokenType type;
        double number;
        std::wstring literal;
        VNVarRange range;
    } cases[] = {
        {"default", VNVar(), TokenType::undefined, 0, L"undefined", VNVarRange::TEMP_LOCAL},
        {"3.0", VNVar(3.0f, VNVarRange::DATA), TokenType::INTEGER, 3, L"", VNVarRange::DATA},
        {"2.5", VNVar(2.5f, VNVarRange::GLOBAL), TokenType::FLOAT, 2.5, L"", VNVarRange::GLOBAL},
        // Single precision first.
        {"0.1", VNVar(0.1f, VNVarRange::SYSTEM), TokenType::FLOAT, 0.10000000149011612, L"", VNVarRange::SYSTEM},
        {"abc", VNVar(L"abc", VNVarRange::TEMP_GLOBAL), TokenType::STRING, 0, L"\"abc\"", VNVarRange::TEMP_GLOBAL},
        {"true", VNVar(true, VNVarRange::DATA), TokenType::BTRUE, 0, L"true", VNVarRange::DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.var.value);
        EXPECT_EQ(c.var.value->type, c.type);
        EXPECT_EQ(c.var.value->number, c.number);
        EXPECT_EQ(c.var.value->literal, c.literal);
        EXPECT_EQ(c.var.range, c.range);
        EXPECT_TRUE(c.var.created_at.empty());
    }
    // The literal keeps its surrounding quotes, as the "abc" row shows, but GetString returns the
    // bare text. The undefined literal has no quotes and comes back unchanged.
    EXPECT_EQ(VNVar(L"abc", VNVarRange::DATA).GetString(), L"abc");
    EXPECT_EQ(VNVar().GetString(), L"undefined");
}

// A setter may change an INTEGER into a FLOAT or back, because both are numbers, but it refuses to
// cross between number, string and boolean. A refusal returns false, raises one check and leaves
// the variable as it was.
TEST(VNVarTest, SettersAcceptOnlyTheirOwnKindAndNeverWriteIntoASharedToken)
{
    const struct {
        const char* name;
        VNVar start;
        bool (*set)(VNVar&);
        bool accepted;
        TokenType type;
        // Compared with GetString, which shows an INTEGER without decimals ("2") and a FLOAT with
        // six ("1.500000").
        std::wstring text;
    } cases[] = {
        {"SetFromNum on a string", VNVar(L"s", VNVarRange::DATA), [](VNVar& v) { return v.SetFromNum(4); }, false,
         TokenType::STRING, L"s"},
        {"SetFromString on a number", VNVar(1.0f, VNVarRange::DATA),
         [](VNVar& v) { return v.SetFromString(L"x"); }, false, TokenType::INTEGER, L"1"},
        {"SetFromBool on a string", VNVar(L"s", VNVarRange::DATA), [](VNVar& v) { return v.SetFromBool(true); },
         false, TokenType::STRING, L"s"},
        {"1.5 on an INTEGER", VNVar(1.0f, VNVarRange::DATA), [](VNVar& v) { return v.SetFromNum(1.5f); }, true,
         TokenType::FLOAT, L"1.500000"},
        {"2 on a FLOAT", VNVar(0.5f, VNVarRange::DATA), [](VNVar& v) { return v.SetFromNum(2); }, true,
         TokenType::INTEGER, L"2"},
        {"false on true", VNVar(true, VNVarRange::DATA), [](VNVar& v) { return v.SetFromBool(false); }, true,
         TokenType::BFALSE, L"false"},
        {"text on a string", VNVar(L"s", VNVarRange::DATA), [](VNVar& v) { return v.SetFromString(L"t"); }, true,
         TokenType::STRING, L"t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Captured captured;
        // The setter runs on a copy so that the row's own variable can be checked afterwards for
        // side effects.
        VNVar var = c.start;
        var.created_at = L"main.txt:3";
        // A second owner of the token the setter is about to replace, and below it a snapshot by
        // value. Had the setter written in place, the token seen through this pointer would no
        // longer equal the snapshot.
        const std::shared_ptr<Calc::Token> shared = var.value;
        const Calc::Token before = *shared;

        EXPECT_EQ(c.set(var), c.accepted);
        EXPECT_EQ(captured.Checks(), c.accepted ? 0 : 1);
        EXPECT_EQ(var.value->type, c.type);
        EXPECT_EQ(var.GetString(), c.text);
        EXPECT_EQ(var.range, VNVarRange::DATA);
        EXPECT_EQ(var.created_at, L"main.txt:3");
        EXPECT_TRUE(shared->Equals(before)) << "whoever shares the old token keeps the old value";
        EXPECT_TRUE(c.start.value->Equals(before)) << "the copy's source is untouched";
    }
}

// The steps build on each other: the copy that is emptied by the move below serves as the empty
// source of the later checks, and the captured count runs on from 1 to 3. Reordering them changes
// the expected totals.
TEST(VNVarTest, CopiesAssignmentAndEquality)
{
    VNVar source(L"text", VNVarRange::DATA);
    source.created_at = L"here";
    VNVar copy = source;
    // Different pointers but equal variables: copying clones the token, and equality looks at the
    // content.
    EXPECT_NE(copy.value, source.value);
    EXPECT_EQ(copy.created_at, L"here");
    EXPECT_TRUE(copy == source);

    copy.created_at = L"elsewhere";
    EXPECT_TRUE(copy == source) << "created_at does not count";
    copy.range = VNVarRange::GLOBAL;
    EXPECT_FALSE(copy == source);

    Captured captured;
    VNVar empty = std::move(copy);  // copy now holds no value
    VNVar target(1.0f, VNVarRange::SYSTEM);
    target.created_at = L"kept";
    // The emptied variable gets a range of its own to show that assigning from it is only half
    // refused. The target takes this range, but keeps its old value 1 and its created_at, and one
    // check is raised.
    copy.range = VNVarRange::TEMP_GLOBAL;
    target = copy;
    EXPECT_EQ(captured.Checks(), 1);
    EXPECT_EQ(target.range, VNVarRange::TEMP_GLOBAL);
    EXPECT_EQ(target.GetString(), L"1");
    EXPECT_EQ(target.created_at, L"kept");

    // Copy construction has no earlier value to keep, so it falls back to an undefined token
    // instead of a null pointer, after raising the second check.
    const VNVar fromEmpty(copy);
    EXPECT_EQ(captured.Checks(), 2);
    ASSERT_TRUE(fromEmpty.value);
    EXPECT_EQ(fromEmpty.value->type, TokenType::undefined);
    // Comparing with a variable that holds no value gives false and raises the third check.
    EXPECT_FALSE(copy == source);
    EXPECT_EQ(captured.Checks(), 3);
    // The newline in the searched text makes the reported function name end at VNVar, so a longer
    // name starting the same way would not match.
    EXPECT_NE(captured.Text().find("FUNCTION:VNVar\n"), std::string::npos);

    // Kept as a raw address that is compared and never dereferenced, since the assignment below
    // may release the old token.
    const auto token = target.value.get();
    target = target;
    EXPECT_NE(target.value.get(), token) << "self-assignment still takes a fresh copy";
    EXPECT_EQ(target.GetString(), L"1");
}

// Each of the first three calls asks for the wrong kind and raises one check. Nothing is
// converted: the string "7" gives 0 and not 7, and true gives 0 and not 1. The matching calls at
// the end leave the count at 3.
TEST(VNVarTest, GettersOnTheWrongKindReportAndFallBack)
{
    Captured captured;
    EXPECT_FALSE(VNVar().GetBool());
    EXPECT_EQ(VNVar(L"7", VNVarRange::DATA).GetNumber(), 0);
    EXPECT_EQ(VNVar(true, VNVarRange::DATA).GetNumber(), 0);
    EXPECT_EQ(captured.Checks(), 3);
    EXPECT_TRUE(VNVar(true, VNVarRange::DATA).GetBool());
    EXPECT_EQ(VNVar(-2.0f, VNVarRange::DATA).GetNumber(), -2);
    EXPECT_EQ(captured.Checks(), 3);
}

TEST(VNVarTest, ValidNames)
{
    // The literal names are excluded by exact spelling, so "True" is allowed while "true" is not.
    // A digit is refused only in front ("x2" against "2nd"), and letters outside ASCII are
    // accepted.
    for (const wchar_t* name : {L"score", L"x2", L"_tmp", L"True", L"a-b", L"\u540d\u524d"})
        EXPECT_TRUE(VNVar::IsValidVarName(name)) << NHelper::ws2s(name);
    for (const wchar_t* name : {L"", L"2nd", L"a.b", L"a/b", L"a*b", L"a&b", L"my var", L"tab\there", L"true", L"false"})
        EXPECT_FALSE(VNVar::IsValidVarName(name)) << NHelper::ws2s(name);
}

// Value 5 is the last range with a name. Value 6 yields "undefined" and raises a check, whereas an
// unknown key state just yields its "unknown" text, which is why the count is still 1 at the end.
TEST(VNVarTest, NamesOfRangesAndKeyStates)
{
    Captured captured;
    EXPECT_EQ(GetVNVarRangeString(VNVarRange::TEMP_LOCAL), L"TEMP_LOCAL");
    EXPECT_EQ(GetVNVarRangeString(static_cast<VNVarRange>(5)), L"SYSTEM_NON_MODIFIABLE");
    EXPECT_EQ(VNVar(1.0f, VNVarRange::GLOBAL).GetVNVarRangeString(), L"GLOBAL");
    EXPECT_EQ(captured.Checks(), 0);
    EXPECT_EQ(GetVNVarRangeString(static_cast<VNVarRange>(6)), L"undefined");
    EXPECT_EQ(captured.Checks(), 1);

    EXPECT_EQ(KeyStateToString(KeyState::pressed_start), L"KeyState::pressed_start");
    EXPECT_EQ(KeyStateToString(KeyState::none), L"KeyState::none");
    EXPECT_EQ(KeyStateToString(static_cast<KeyState>(7)), L"KeyState::unknown");
    EXPECT_EQ(KeyStateToString(TriggerKeyState::down), L"TriggerKeyState::down");
    EXPECT_EQ(KeyStateToString(TriggerKeyState::up), L"TriggerKeyState::up");
    EXPECT_EQ(KeyStateToString(static_cast<TriggerKeyState>(2)), L"TriggerKeyState::unknown");
    EXPECT_EQ(captured.Checks(), 1);
}

// The stores hold variables by value and copying a variable clones its token, so a copied store
// shares nothing with its source. The two halves test this in opposite directions: first the
// original is changed, then the copy.
TEST(VariableStoresTest, CopiesOfTheStoresHoldTheirOwnTokens)
{
    SysVars sysVars;
    sysVars.user_vars.getCurValMod().el.emplace(L"score", VNVar(1.0f, VNVarRange::DATA));
    const SysVars copy = sysVars;
    // Writes straight into the token, past the setters. A setter would swap in a new token and so
    // hide a token that both stores still shared.
    sysVars.user_vars.getCurValMod().el.at(L"score").value->number = 5;
    EXPECT_EQ(const_cast<SysVars&>(copy).user_vars.getCurVal().el.at(L"score").GetNumber(), 1);

    Parser parser;
    parser._script_vars.getCurValMod().emplace(L"local", VNVar(L"a", VNVarRange::TEMP_LOCAL));
    Parser parserCopy = parser;
    // The quotes belong to a string's literal, so they have to be written by hand when the setter
    // is bypassed.
    parserCopy._script_vars.getCurValMod().at(L"local").value->literal = L"\"b\"";
    EXPECT_EQ(parser._script_vars.getCurVal().at(L"local").GetString(), L"a");
}

}  // namespace
}  // namespace zav
