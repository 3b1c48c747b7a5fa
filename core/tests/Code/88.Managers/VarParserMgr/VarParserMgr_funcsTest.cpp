/*
 * Exercises two lookups of the manager, a value by name and a function call by name, together with
 * its table of built-in functions. The tests call the manager directly or through its parser and
 * compare token types, printed texts and, where identity matters, the token pointers. One manager
 * is shared by the fixture tests, while engine state, user variables and the record of arguments
 * are set up anew for each. A function call can resolve identifier arguments to variables, and
 * play mode decides whether a change shares one entry or stays with its line.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"
#include "VarParserMgrFixture.h"

namespace zav::Testing {
namespace {

using Calc::TokenType;

using GetVariableValueTest = VarParserMgrFixture;

// A sign in front of digits belongs to the number text, so -3 is a single INTEGER and +7 prints as
// 7.
TEST_F(GetVariableValueTest, QuotedAndNumberTextsAreLiteralsNotNames)
{
    const struct {
        std::wstring name;
        TokenType type;
        std::wstring text;
    } cases[] = {
        {L"\"abc\"", TokenType::STRING, L"abc"},
        {L"12", TokenType::INTEGER, L"12"},
        {L"12.5", TokenType::FLOAT, L"12.500000"},
        {L"-3", TokenType::INTEGER, L"-3"},
        {L"+7", TokenType::INTEGER, L"7"},
    };
    for (const auto& c : cases) {
        const auto value = Mgr().getVariableValue(c.name, false);
        ASSERT_TRUE(value) << NHelper::ws2s(c.name);
        EXPECT_EQ(value->type, c.type) << NHelper::ws2s(c.name);
        EXPECT_EQ(value->GetDebugString(), c.text) << NHelper::ws2s(c.name);
    }
    // Single precision, as the number passes through a float.
    EXPECT_EQ(Mgr().getVariableValue(L"0.1", false)->number, static_cast<double>(0.1f));
}

// Both failing names still return a token of type undefined, not a null pointer. The empty name
// gets a message of its own instead of the warning.
TEST_F(GetVariableValueTest, AMissingNameIsUndefinedWithAWarningNamingTheParser)
{
    LogCapture log;
    // Nine digits are no number text, so they are looked up as a name.
    const auto value = Mgr().getVariableValue(L"123456789", false);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, TokenType::undefined);
    EXPECT_EQ(value->literal, L"undefined");
    EXPECT_EQ(log.Count("[getVariableValue] value:'123456789' DOES NOT EXIST. (parser idx: 0)"), 1) << log.Text();

    EXPECT_EQ(Mgr().getVariableValue(L"", false)->type, TokenType::undefined);
    EXPECT_EQ(log.Count("[getVariableValue] var name is empty"), 1) << log.Text();
}

TEST_F(GetVariableValueTest, ScriptLocalHidesUserVariableAndTheStoredTokenIsHandedOut)
{
    CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(L"a", VNVar(2.0f, VNVarRange::GLOBAL));
    Parser* parser = CParserMgr::GetInstance().CurParser();
    ASSERT_NE(parser, nullptr);
    auto& locals = parser->_script_vars.getCurValMod();
    locals.insert_or_assign(L"a", VNVar(1.0f, VNVarRange::TEMP_LOCAL));

    // Both modes must give the local 1, not the user variable's 2, and the very token stored in
    // the map rather than an equal copy.
    for (bool forModification : {false, true}) {
        const auto value = Mgr().getVariableValue(L"a", forModification);
        EXPECT_EQ(value->number, 1.0);
        EXPECT_EQ(value.get(), parser->_script_vars.getCurVal().at(L"a").value.get());
    }

    // The returned token is the variable's storage, so writing 150 to it changes x without an
    // assignment. A caller that wants to alter the result freely has to copy it first.
    Mgr().getVariableValue(L"x", false)->number = 150;
    EXPECT_EQ(CoreHelper::SysVars().user_vars.getCurVal().el.at(L"x").GetNumber(), 150.0);
}

TEST_F(GetVariableValueTest, WithoutAParserUserVariablesAreStillFound)
{
    // Without a parser there are no script locals to search, so the lookup goes on to the user
    // variables, and the warning prints -1 as the parser index.
    lines.RemoveParsers();
    CheckCapture checks;
    EXPECT_EQ(Mgr().getVariableValue(L"x", false)->number, 100.0);
    EXPECT_EQ(Mgr().getVariableValue(L"x", true)->number, 100.0);
    EXPECT_EQ(Mgr().getVariableValue(L"nope", false)->type, TokenType::undefined);
    EXPECT_EQ(checks.Count("[getVariableValue] value:'nope' DOES NOT EXIST. (parser idx: -1)"), 1) << checks.Text();
    EXPECT_EQ(checks.Checks(), 0);
}

TEST_F(GetVariableValueTest, WithoutAnEngineStateEverythingIsQuietlyUndefined)
{
    // This leaves a core manager without an engine state, a different case from having no core
    // manager, which follows below.
    CoreMgr::GetInstance().vnstates.clear();
    CheckCapture checks;
    for (bool forModification : {false, true})
        EXPECT_EQ(Mgr().getVariableValue(L"x", forModification)->type, TokenType::undefined);
    // The backlog position needs no engine state: it is a FLOAT of 0 where an ordinary name is
    // undefined.
    const auto backlog = Mgr().getVariableValue(L"vn_backlog_pos", false);
    EXPECT_EQ(backlog->type, TokenType::FLOAT);
    EXPECT_EQ(backlog->number, 0.0);
    EXPECT_EQ(checks.Checks(), 0);

    // TearDown calls Destroy once more after this. The count of one also shows that the lookups
    // made while the manager still existed did not log this message.
    CoreMgr::Destroy();
    EXPECT_EQ(Mgr().getVariableValue(L"x", false)->type, TokenType::undefined);
    EXPECT_EQ(checks.Count("coremgr doesn't exist!"), 1) << checks.Text();
    EXPECT_EQ(checks.Checks(), 0);
}

// The stored 0.5 differs from both built-in results, 0 without a backlog and 1 with one that is
// not shown, so reading the user variable by mistake would be noticed.
TEST_F(GetVariableValueTest, BacklogPositionHidesAVariableOfThatName)
{
    CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(L"vn_backlog_pos",
                                                                        VNVar(0.5f, VNVarRange::GLOBAL));
    // A new entity set comes with its backlog.
    CoreHelper::Entities().pBacklog.reset();
    auto value = Mgr().getVariableValue(L"vn_backlog_pos", false);
    EXPECT_EQ(value->type, TokenType::FLOAT);
    EXPECT_EQ(value->number, 0.0) << "no backlog object";

    CoreHelper::Entities().pBacklog = std::make_shared<NBacklog>();
    value = Mgr().getVariableValue(L"vn_backlog_pos", false);
    EXPECT_EQ(value->type, TokenType::FLOAT);
    EXPECT_EQ(value->number, 1.0) << "a backlog that is not shown is at its newest line";
}

using GetFunctionEvalTest = VarParserMgrFixture;

// Without arguments the function returns 3. With one it returns an equal token at another address,
// so changing the result leaves the argument alone.
TEST_F(GetFunctionEvalTest, TheDevelopmentFunctionIsBuiltIn)
{
    auto& parser = *Mgr().GetVarParser();
    const auto three = parser.Parse(L"zeDevTestFunction()", true);
    EXPECT_EQ(three->type, TokenType::INTEGER);
    EXPECT_EQ(three->number, 3.0);

    const auto forty = std::make_shared<Calc::Token>(40.0);
    const auto result = Mgr().getFunctionEval(L"zeDevTestFunction", {forty});
    EXPECT_EQ(result->number, 40.0);
    EXPECT_NE(result.get(), forty.get());

    // Its arguments are not resolved: a name comes back as the name.
    const auto name = Mgr().getFunctionEval(L"zeDevTestFunction", {Identifier(L"x")});
    EXPECT_EQ(name->type, TokenType::IDENTIFIER);
    EXPECT_EQ(name->literal, L"x");
}

// The same unknown name ends differently on the two routes: the direct call gives an undefined
// token, while the parsed expression becomes INVALID.
TEST_F(GetFunctionEvalTest, NamesAreCaseSensitive)
{
    LogCapture log;
    const auto value =
        Mgr().getFunctionEval(L"zelistpushback", {Identifier(L"listB"), std::make_shared<Calc::Token>(1.0)});
    EXPECT_EQ(value->type, TokenType::undefined);
    EXPECT_EQ(log.Count("function does not exist: 'zelistpushback'\n("), 1) << log.Text();
    EXPECT_EQ(log.Count(":getFunctionEval)"), 1) << log.Text();
    EXPECT_TRUE(ListNumbers(L"listB").empty());

    log.Clear();
    EXPECT_EQ(Mgr().GetVarParser()->Parse(L"zelistpushback(listB, 1)", false)->type, TokenType::INVALID);
    EXPECT_EQ(log.Count("function does not exist: 'zelistpushback'"), 1) << log.Text();
}

// The valid first argument does not help: the null second one stops the call, which returns null
// itself instead of an undefined token.
TEST_F(GetFunctionEvalTest, AMissingArgumentIsAFailedCheckAndNothingIsCalled)
{
    CheckCapture checks;
    EXPECT_EQ(Mgr().getFunctionEval(L"zeTestRecordArgs", {Identifier(L"x"), nullptr}), nullptr);
    EXPECT_EQ(checks.Checks(), 1);
    EXPECT_TRUE(RecordedArgs().empty());
}

// RecordArgs returns its first argument, so the type of the result is the type the function was
// given. The call still takes place, and the parser's error list names the variable.
TEST_F(GetFunctionEvalTest, AnUnknownIdentifierArgumentArrivesUndefinedWithAMessage)
{
    const auto value = Mgr().getFunctionEval(L"zeTestRecordArgs", {Identifier(L"nope")});
    EXPECT_EQ(value->type, TokenType::undefined);
    const auto& errors = Mgr().GetVarParser()->GetErrors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), L"unknown variable 'nope'"), errors.end());
}

TEST_F(GetFunctionEvalTest, InPlayModeCallsShareOneEntryAndOneToken)
{
    lines.SetGameplayMode(true, 10);
    auto& userVars = CoreHelper::SysVars().user_vars;
    // SetUp filled the variables before the mode was switched, so they are dropped and filled
    // again to start from a single entry.
    userVars.reset({});
    FillUserVars();
    ASSERT_EQ(userVars.getMap().size(), 1u);

    for (int call = 0; call < 2; ++call)
        Mgr().getFunctionEval(L"zeTestRecordArgs", {Identifier(L"listA")});

    EXPECT_EQ(userVars.getMap().size(), 1u);
    EXPECT_EQ(userVars.getMap().begin()->first, 11);
    ASSERT_EQ(RecordedArgs().size(), 2u);
    // Equal pointers show that neither call copied the list: both got the token held in the map's
    // one entry.
    EXPECT_EQ(RecordedArgs()[0], RecordedArgs()[1]);
    EXPECT_EQ(RecordedArgs()[0], userVars.getMap().begin()->second.el.at(L"listA").value.get());
}

TEST_F(GetFunctionEvalTest, OutsidePlayModeAChangeStaysOnItsLineAndRevertsWithIt)
{
    const auto seven = std::make_shared<Calc::Token>(7.0);
    const auto eight = std::make_shared<Calc::Token>(8.0);

    lines.SetLine(5);
    Mgr().getFunctionEval(L"zeListPushBack", {Identifier(L"listB"), seven});
    lines.SetLine(6);
    Mgr().getFunctionEval(L"zeListPushBack", {Identifier(L"listB"), eight});

    const auto& history = CoreHelper::SysVars().user_vars.getMap();
    ASSERT_EQ(history.count(5), 1u);
    EXPECT_EQ(static_cast<const Calc::ListToken&>(*history.at(5).el.at(L"listB").value)._content.size(), 1u);
    EXPECT_EQ(ListNumbers(L"listB"), (std::vector<double>{7, 8}));

    lines.SetLine(5);
    EXPECT_EQ(ListNumbers(L"listB"), std::vector<double>{7});
    EXPECT_EQ(ListNumbers(L"listA"), (std::vector<double>{0, 1, 2}));
}

// The names each registrar enters, in its order; the registrars follow each other in the
// constructor's order.
const std::vector<std::wstring> kNamesInEntryOrder = {
    // InitFuncs_Containers
    L"zeVarFromString", L"zeCopyDeep", L"zeCreateVarList", L"zeListPushFront", L"zeListPushBack",
    L"zeListAppendBack", L"zeListPopFront", L"zeListPopBack", L"zeListPushAt", L"zeListPopAt",
    L"zeListIndexWithHashKeyValue", L"zeListIndexEmptyFirst", L"zeCreateVarHashMap", L"zeCreateVarHashMapFromJson",
    L"zeCreateVarHashMapFromCsv", L"zeCreateVarListFromCsv", L"zeCreateVarArrayFromCsv", L"zeHashMapHasKey",
    L"zeHashMapEraseKey", L"zeSize", L"zeClear", L"zeIsEmpty", L"zeShuffle",
    // InitFuncs_Data
    L"zeSaveExists", L"zeSaveImagePath", L"zeSaveInfo", L"zeSaveGetDataVar", L"zeSaveSetDataVar",
    // InitFuncs_Key
    L"zeKeyFree", L"zeKeyDown", L"zeKeyPressed",
    // InitFuncs_Math
    L"zeTimeNow", L"zeRandom", L"zeMin", L"zeMax", L"zeRoundToInteger", L"zeFloor", L"zeMath::pi", L"zeMath::deg",
    L"zeMath::rad", L"zeMath::r_to_z", L"zeMath::z_to_r", L"zeMath::abs", L"zeMath::sin", L"zeMath::cos",
    L"zeMath::tan", L"zeMath::asin", L"zeMath::acos", L"zeMath::atan", L"zeMath::atan2", L"zeMath::sqrt",
    // InitFuncs_Object
    L"zeRandomName", L"zeExistsObj", L"zeObjInfo", L"zePositionCenter", L"zePositionCenterXYZ", L"zePositionCenterX",
    L"zePositionCenterY", L"zePositionCenterR", L"zePositionCenterZ", L"zePositionDeltaX", L"zePositionDeltaY",
    L"zeRotationX", L"zeRotationY", L"zeRotationZ", L"zeTileX", L"zeTileY", L"zeSpeedX", L"zeSpeedY", L"zeSpeedZ",
    L"zeObjTransformPoint", L"zeObjTransformVector", L"zeObjTransformVector_ExtraRotation", L"zeTextureW",
    L"zeTextureH", L"zeTextboxInUse", L"zeText", L"zeTextTableLine", L"zeTextBoundsW", L"zeTextBoundsH",
    L"zeMediaOffset", L"zeAnimationIsPlaying", L"zeState", L"zeHasState", L"zeGetNames", L"zeGetClosestObjWithName",
    // InitFuncs_String
    L"zeSubstring", L"zeRemoveSuffix", L"zeNumberToString", L"zeStringToNumber", L"zeSubstringCount",
    L"zeStringRemoveFormat",
    // InitFuncs_System
    L"zeSystem::InputType", L"zeSystem::WindowMode", L"zeSystem::WindowSize", L"zeSystem::ViewportSize",
    L"zeSystem::IsFixedWindowSize", L"zeSystem::IsRunForever", L"zeSystem::IsDesktop",
    L"zeSystem::IsPausingLowerScripts",
};

// The test makes its own manager because the shared one also holds the fixture's two test
// functions. The names are compared in full and in order, so a function added to a registrar needs
// its name at the same place in the list above. Registering zeSize again must neither add a second
// name nor move the first.
TEST(FunctionTableTest, HoldsEachRegistrarsNamesInOrderAndTheFirstEntryWins)
{
    CVarParserMgr mgr;
    EXPECT_EQ(mgr.FunctionNames(), kNamesInEntryOrder);

    mgr.RegisterFunctionForTests(L"zeSize", [](const auto&, auto&) { return std::make_shared<Calc::Token>(0.0); });
    EXPECT_EQ(mgr.FunctionNames(), kNamesInEntryOrder);
}

// The exception ends at the call: the expression turns INVALID and the log names the function and
// the exception's text. The same parser then evaluates zeSize(listA) + 1 as 3 + 1 = 4, so the
// failed parse does not hinder the next one.
TEST_F(GetFunctionEvalTest, AFunctionThatThrowsFailsItsCallAndNothingElse)
{
    auto& parser = *Mgr().GetVarParser();
    LogCapture log;
    EXPECT_EQ(parser.Parse(L"1 + zeTestThrowBadAlloc()", true)->type, TokenType::INVALID);
    EXPECT_EQ(log.Count("function failed: 'zeTestThrowBadAlloc'. std::bad_alloc"), 1) << log.Text();
    EXPECT_EQ(parser.Parse(L"zeSize(listA) + 1", true)->number, 4.0);
}

}  // namespace
}  // namespace zav::Testing
