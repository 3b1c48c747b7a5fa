// The per-frame walk over the parser stack, and pushing and popping parsers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/ParserGame.h"

namespace zav {
namespace {

using Ids = std::vector<int32_t>;

// A game whose scripts are each one "tick" line: tick records its parser's unique id and asks to run
// again next frame, so every parser continued in a frame ticks exactly once.
class ParserStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game.WriteScript("main.txt", "tick\n");
        game.AddCommand(L"tick", [this](const ParseInfo& info) {
            ticked.push_back(info.source_parser_unique_id);
            return CommandResult::rerun_next_frame;
        });
        ASSERT_TRUE(game.Init());
    }

    CParserMgr& Mgr() { return game.Mgr(); }

    // A ticking parser on top of the stack; with a source, that parser waits for it.
    std::shared_ptr<Parser> Push(const std::wstring& id, int32_t source = -1)
    {
        auto parser = Parser::CreateWithContent(id, L"tick\n", ScriptType::MAIN_STACK_SCRIPT);
        EXPECT_TRUE(Mgr().PushParser(parser)) << NHelper::ws2s(id);
        parser->setParserState(ParserState::PARSE_CONT);
        if (source >= 0) {
            parser->source_script_id = source;
            Mgr().GetParserWithUniqueId_Optional(source)->waiting_for_branch_script_ids.insert(parser->unique_id);
        }
        return parser;
    }

    Ids Frame()
    {
        ticked.clear();
        game.Frame(16.0);
        return ticked;
    }

    void AddScreenspace(const std::wstring& name, int32_t baseParser)
    {
        CoreHelper::SysVars().screenSpaceStack.getCurValMod().push_back(
            std::make_shared<Screenspace>(NType::screenspace, name, Screenspace::Properties{baseParser, false}));
        Mgr().UpdateBaseParserIndex();
    }

    std::vector<std::wstring> ScreenspaceNames()
    {
        std::vector<std::wstring> names;
        for (const auto& screenspace : CoreHelper::SysVars().screenSpaceStack.getCurVal())
            names.push_back(screenspace->getName());
        return names;
    }

    Testing::ParserGame game;
    Ids ticked;
};

TEST_F(ParserStackTest, FinishedParsersLeaveAtTheNextFrameAndTheRestAreRenumbered)
{
    auto a = Push(L"a", 0);
    auto b = Push(L"b", 0);
    auto c = Push(L"c");
    // The main parser waits for the two it started.
    EXPECT_EQ(Frame(), (Ids{1, 2, 3}));
    EXPECT_EQ(game.Main().waiting_for_branch_script_ids, (std::unordered_set<int32_t>{1, 2}));

    a->setParserState(ParserState::PARSE_SCRIPT_FIN);
    b->setParserState(ParserState::PARSE_SCRIPT_FIN);
    Mgr().TopMostParserForRead();
    // Marked parsers stay until the next frame starts.
    EXPECT_EQ(Mgr().getParserCount(), 4);

    Mgr().RemoveFinishedParsers();
    ASSERT_EQ(Mgr().getParserCount(), 2);
    EXPECT_EQ(Mgr().GetParsers()[1], c);
    EXPECT_EQ(c->parserIdx, 1);
    // The current parser follows its parser to the new index.
    EXPECT_EQ(Mgr().GetCurParserIndex(), 1);
    EXPECT_TRUE(game.Main().waiting_for_branch_script_ids.empty());
    EXPECT_EQ(Frame(), (Ids{0, 3}));
}

TEST_F(ParserStackTest, UniqueIdsAreHandedOutAgainOnceNoHigherIdRemains)
{
    Push(L"a");
    Push(L"b");
    auto c = Push(L"c");
    c->setParserState(ParserState::PARSE_SCRIPT_FIN);
    Frame();
    EXPECT_EQ(Push(L"d")->unique_id, 3);

    for (const auto& parser : Mgr().GetParsers())
        if (parser->unique_id != 0)
            parser->setParserState(ParserState::PARSE_SCRIPT_FIN);
    Frame();
    ASSERT_EQ(Mgr().getParserCount(), 1);
    EXPECT_EQ(Mgr().GetNextUniqueId(), 1);
    EXPECT_EQ(Push(L"e")->unique_id, 1);
}

TEST_F(ParserStackTest, AParserPushedDuringTheWalkWaitsForTheNextFrame)
{
    std::shared_ptr<Parser> pushed;
    game.AddCommand(L"spawn", [this, &pushed](const ParseInfo&) {
        pushed = Push(L"spawned");
        return CommandResult::success;
    });
    game.WriteScript("spawner.txt", "spawn\ntick\n");
    auto spawner = Parser::Create(L"spawner", NFilepath(L"/scripts/spawner.txt"), ScriptType::MAIN_STACK_SCRIPT);
    ASSERT_TRUE(spawner);
    ASSERT_TRUE(Mgr().PushParser(spawner));
    spawner->setParserState(ParserState::PARSE_CONT);

    EXPECT_EQ(Frame(), (Ids{0, 1}));
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->unique_id, 2);
    EXPECT_EQ(Frame(), (Ids{0, 1, 2}));
}

TEST_F(ParserStackTest, PreventScriptsUnderUniqueIdStopsTheParsersBelowIt)
{
    Push(L"a");
    auto b = Push(L"b");
    Push(L"c");
    auto& floor = CoreHelper::SysVars().prevent_scripts_under_unique_id;
    struct Case {
        int32_t floor;
        Ids continued;
        int32_t floorAfter;
    };
    const Case cases[] = {
        {-1, {0, 1, 2, 3}, -1},
        {0, {0, 1, 2, 3}, 0},
        {2, {2, 3}, 2},
        {3, {3}, 3},
        {9, {0, 1, 2, 3}, -1},  // no parser has the id: the floor is dropped
    };
    for (const Case& c : cases) {
        floor.setCurVal(c.floor);
        EXPECT_EQ(Frame(), c.continued) << c.floor;
        EXPECT_EQ(floor.getCurVal(), c.floorAfter) << c.floor;
    }

    // Once the floor's parser has left, every parser runs again.
    floor.setCurVal(2);
    b->setParserState(ParserState::PARSE_SCRIPT_FIN);
    EXPECT_EQ(Frame(), (Ids{0, 1, 3}));
    EXPECT_EQ(floor.getCurVal(), -1);
}

TEST_F(ParserStackTest, SuspendedParsersAreNotContinuedButTheIndicesGoToTheTop)
{
    Push(L"a");
    Mgr().SetParsersSuspended(1);
    EXPECT_EQ(Frame(), Ids{});
    EXPECT_EQ(Mgr().GetCurParserIndex(), 1);
    EXPECT_FALSE(Mgr().GetCurParsingParserIndex());

    // Outside gameplay mode the suspension does not last into the next frame.
    CoreHelper::CoreVars().gameplaymode = false;
    Frame();
    EXPECT_EQ(Mgr().GetParsersSuspended(), 0);
}

TEST_F(ParserStackTest, PushRefusesADuplicateIdAndANullParser)
{
    Push(L"a");
    Testing::CheckCapture log;
    EXPECT_FALSE(Mgr().PushParser(Parser::CreateWithContent(L"a", L"tick\n", ScriptType::MAIN_STACK_SCRIPT)));
    EXPECT_EQ(log.Count("script id: 'a' already exists + running. prevent load"), 1) << log.Text();
    EXPECT_FALSE(Mgr().PushParser(nullptr));
    EXPECT_EQ(log.Count("attempting to push null parser"), 1) << log.Text();
    EXPECT_EQ(Mgr().getParserCount(), 2);
    EXPECT_EQ(Mgr().GetNextUniqueId(), 2);
}

TEST_F(ParserStackTest, PopRemovesOnlyTheTopAndNeverTheCurrentScreenspaceBase)
{
    {
        Testing::CheckCapture checks;
        EXPECT_FALSE(Mgr().PopParser());
        EXPECT_EQ(checks.Checks(), 1);
    }
    auto a = Push(L"a");
    Push(L"b", 1);
    Mgr().ResetParserIndexToTop();
    EXPECT_TRUE(Mgr().PopParser());
    EXPECT_EQ(Mgr().getParserCount(), 2);
    EXPECT_TRUE(a->waiting_for_branch_script_ids.empty());
    // The indices are the caller's to give back.
    EXPECT_EQ(Mgr().GetCurParserIndex(), 2);

    AddScreenspace(L"menu", a->unique_id);
    Testing::CheckCapture log;
    EXPECT_FALSE(Mgr().PopParser());
    EXPECT_EQ(log.Count("attempting to pop parser that is the base of the current screenspace: 'menu'. likely FATAL "
                        "ERROR"),
              1)
        << log.Text();
    EXPECT_EQ(Mgr().getParserCount(), 2);
}

TEST_F(ParserStackTest, PopAllAboveAScreenspaceMarksTheParsersAboveItsBase)
{
    auto a = Push(L"a", 0);
    auto b = Push(L"b", 1);
    auto c = Push(L"c", 2);
    AddScreenspace(L"menu", 0);
    AddScreenspace(L"menu", a->unique_id);  // the topmost of two with one name decides
    AddScreenspace(L"options", b->unique_id);
    AddScreenspace(L"dialog", c->unique_id);

    EXPECT_TRUE(Mgr().pop_all_parsers_above_screenspace(L"menu"));
    EXPECT_EQ(ScreenspaceNames(), (std::vector<std::wstring>{L"vn_screenspace_main", L"menu", L"menu"}));
    EXPECT_EQ(a->getParserState(), ParserState::PARSE_CONT);
    EXPECT_EQ(b->getParserState(), ParserState::PARSE_SCRIPT_FIN);
    EXPECT_EQ(c->getParserState(), ParserState::PARSE_SCRIPT_FIN);
    EXPECT_EQ(Mgr().GetBaseParserIndex(), 1);
    // Marked, not removed: the next frame removes them and releases the parser that waited.
    EXPECT_EQ(Mgr().getParserCount(), 4);
    EXPECT_EQ(a->waiting_for_branch_script_ids, (std::unordered_set<int32_t>{2}));

    // The main parser still waits for a, which keeps running.
    EXPECT_EQ(Frame(), (Ids{1}));
    EXPECT_EQ(Mgr().getParserCount(), 2);
    EXPECT_TRUE(a->waiting_for_branch_script_ids.empty());
}

TEST_F(ParserStackTest, PopAllAboveAScreenspaceRefusals)
{
    Push(L"a");
    {
        Testing::CheckCapture checks;
        EXPECT_FALSE(Mgr().pop_all_parsers_above_screenspace(L""));
        EXPECT_FALSE(Mgr().pop_all_parsers_above_screenspace(L"nowhere"));
        EXPECT_EQ(checks.Checks(), 2);
    }
    AddScreenspace(L"gone", 7);
    AddScreenspace(L"top", 1);
    Testing::CheckCapture log;
    EXPECT_FALSE(Mgr().pop_all_parsers_above_screenspace(L"gone"));
    EXPECT_EQ(log.Count("floor_parser_unique_id: 7 not found. invalid state."), 1) << log.Text();
    // The screen spaces above it are closed all the same.
    EXPECT_EQ(ScreenspaceNames(), (std::vector<std::wstring>{L"vn_screenspace_main", L"gone"}));
    EXPECT_EQ(Mgr().getParserCount(), 2);
}

TEST_F(ParserStackTest, ReturnToTheMainParserOnlyOutsideGameplayMode)
{
    Push(L"a", 0);
    Push(L"b", 1);
    Push(L"c", 2);
    Mgr().TopMostParserForRead();
    {
        Testing::CheckCapture checks;
        EXPECT_FALSE(Mgr().pop_to_MainParser());
        EXPECT_EQ(checks.Checks(), 1);
        EXPECT_EQ(Mgr().getParserCount(), 4);
    }

    CoreHelper::CoreVars().gameplaymode = false;
    EXPECT_TRUE(Mgr().pop_to_MainParser());
    EXPECT_EQ(Mgr().getParserCount(), 1);
    EXPECT_EQ(Mgr().GetCurParserIndex(), 0);
    EXPECT_EQ(Mgr().GetCurParsingParserIndex(), 0);
    EXPECT_TRUE(game.Main().waiting_for_branch_script_ids.empty());
}

// Through the script command: the started script runs at once, its starter waits for it, and the
// starter goes on in the frame after the started script finished.
TEST(ParserSubScriptTest, AFinishedSubScriptReleasesItsCallerAtTheNextFrame)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log m1\nscript sub.txt\nlog m2\n");
    game.WriteScript("sub.txt", "log s1\n");
    ASSERT_TRUE(game.Init());

    game.Frame();
    EXPECT_EQ(game.logged, (std::vector<std::wstring>{L"m1", L"s1"}));
    ASSERT_EQ(game.Mgr().getParserCount(), 2);
    const auto sub = game.Mgr().GetParsers()[1];
    EXPECT_EQ(sub->unique_id, 1);
    EXPECT_EQ(sub->source_script_id, 0);
    EXPECT_EQ(game.Main().waiting_for_branch_script_ids, (std::unordered_set<int32_t>{1}));
    // Between frames the current parser is the top one.
    EXPECT_EQ(game.Mgr().CurParser(), sub.get());

    game.Frame();
    EXPECT_EQ(game.logged, (std::vector<std::wstring>{L"m1", L"s1", L"m2"}));
    EXPECT_EQ(game.Mgr().getParserCount(), 1);
    EXPECT_TRUE(game.Main().waiting_for_branch_script_ids.empty());
}

}  // namespace
}  // namespace zav
