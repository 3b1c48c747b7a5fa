// Tile moves along rows and columns of the walk area, and facing.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/89.Misc/Helper.h"
#include "Support/TileSceneHost.h"

namespace zav {
namespace {

using R = CommandResult;
using Testing::TileSceneHost;
using Cells = std::deque<CoreMath::Vector2i>;

class CmdHandlerMapMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.StartEmpty());
        // Row 1 has its empty cell at column 1; a fifth row below the town's three for long walks.
        std::vector<int64_t> ground(20, 1);
        ground[5] = 0;
        host.WriteMap("tall.json", 4, 5, 32, {{"ground", ground}});
        ASSERT_EQ(host.RunFetched(L"tilemap tall tall.json 0 0 0 10"), R::success) << host.Log();
        ASSERT_EQ(host.Run(L"walkArea tall_ground"), R::success) << host.Log();
    }

    std::shared_ptr<NObj> Walker(const std::wstring& name, int column, int row)
    {
        const std::wstring line = L"walkAreaCG " + name + L" hero.png " + std::to_wstring(column) + L" " +
                                  std::to_wstring(row) + L" 5 0 0";
        EXPECT_EQ(host.RunFetched(line), R::success) << host.Log();
        return TileSceneHost::Obj(name.c_str());
    }
    static bool Walking(NObj& obj) { return obj.GetAbstractState().GetComponent<CTweenCtrl>().IsTweening(); }
    // Steps of 10 ms until the walk ends; its length in ms (at most 5 s).
    double WalkMs(NObj& obj)
    {
        double ms = 0.0;
        while (Walking(obj) && ms < 5000.0) {
            host.Step(10.0);
            ms += 10.0;
        }
        return ms;
    }

    TileSceneHost host;
};

TEST_F(CmdHandlerMapMoveTest, AWalkTakesTheWalkSpeedPerCellOrTheGivenCellsPerSecond)
{
    const std::shared_ptr<NObj> hero = Walker(L"hero", 0, 0);
    ASSERT_TRUE(hero);
    EXPECT_EQ(host.Run(L"tileMoveX2 hero 0"), R::success);
    EXPECT_FALSE(Walking(*hero));
    EXPECT_TRUE(TileSceneHost::Tiles(*hero)._destination_route.empty());
    EXPECT_EQ(TileSceneHost::Tiles(*hero)._direction, CTileConfiguration::none);

    ASSERT_EQ(host.Run(L"tileMoveX2 hero 3"), R::success);
    EXPECT_EQ(TileSceneHost::Tiles(*hero)._direction, CTileConfiguration::right);
    EXPECT_NEAR(WalkMs(*hero), 300.0, 20.0);
    EXPECT_EQ(TileSceneHost::Tiles(*hero).GetCurrentTile(), CoreMath::Vector2i(3, 0));
    EXPECT_EQ(TileSceneHost::Centre(*hero).x(), 112.0f);

    // Two cells per second, with or without the unit.
    for (const wchar_t* line : {L"tileMoveX2 hero -3 2", L"tileMoveX hero 3 2ups"}) {
        ASSERT_EQ(host.Run(line), R::success) << NHelper::ws2s(line);
        EXPECT_NEAR(WalkMs(*hero), 1500.0, 20.0) << NHelper::ws2s(line);
    }
    EXPECT_EQ(TileSceneHost::Tiles(*hero).GetCurrentTile(), CoreMath::Vector2i(3, 0));
}

TEST_F(CmdHandlerMapMoveTest, ABlockedWalkRunsItsEndCommandAtOnceAndOnlyTurns)
{
    const std::shared_ptr<NObj> hero = Walker(L"hero", 3, 1);
    ASSERT_TRUE(hero);
    ASSERT_EQ(host.Run(L"tileMoveX hero 0 \"datavar began = 1\" \"datavar ended = 1\""), R::success);
    EXPECT_FALSE(Walking(*hero));
    EXPECT_EQ(TileSceneHost::Tiles(*hero)._direction, CTileConfiguration::left);
    EXPECT_EQ(TileSceneHost::Tiles(*hero).GetCurrentTile(), CoreMath::Vector2i(3, 1));
    host.Steps(3);
    EXPECT_EQ(host.VarText(L"ended"), "1");
    EXPECT_EQ(host.VarText(L"began"), "<missing>");
}

TEST_F(CmdHandlerMapMoveTest, AWalkThatRunsIsExtendedOrLeftAlone)
{
    const std::shared_ptr<NObj> hero = Walker(L"hero", 0, 0);
    ASSERT_TRUE(hero);
    CTileConfiguration& tiles = TileSceneHost::Tiles(*hero);
    ASSERT_EQ(host.Run(L"tileMoveX2 hero 2"), R::success);
    host.Step(10.0);
    const Cells ahead{{1, 0}, {2, 0}};
    EXPECT_EQ(tiles._destination_route, ahead);

    // The same move again, an absolute one and one along the other axis change nothing.
    for (const wchar_t* line : {L"tileMoveX2 hero 2", L"tileMoveX hero 3", L"tileMoveY2 hero 1"}) {
        EXPECT_EQ(host.Run(line), R::success);
        EXPECT_EQ(TileSceneHost::Tiles(*hero)._destination_route, ahead) << NHelper::ws2s(line);
    }
    // Another one goes on from the end, the cells still ahead kept.
    EXPECT_EQ(host.Run(L"tileMoveX2 hero 1"), R::success);
    const Cells longer{{1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(TileSceneHost::Tiles(*hero)._destination_route, longer);
    WalkMs(*hero);
    EXPECT_EQ(TileSceneHost::Tiles(*hero).GetCurrentTile(), CoreMath::Vector2i(3, 0));
    EXPECT_EQ(TileSceneHost::Centre(*hero).x(), 112.0f);

    // Walking along y, a move along x is ignored.
    ASSERT_EQ(host.Run(L"tileMoveY2 hero 2"), R::success);
    host.Step(10.0);
    EXPECT_EQ(host.Run(L"tileMoveX2 hero -1"), R::success);
    EXPECT_EQ(TileSceneHost::Tiles(*hero)._destination_route.back(), CoreMath::Vector2i(3, 2));
}

// A game saved while a walker is between cells loads with its walk going on: the walk area is bound
// again before the walk needs it, without an error, and the walker reaches its cell.
TEST_F(CmdHandlerMapMoveTest, AWalkSavedOnItsWayGoesOnAfterALoad)
{
    ASSERT_TRUE(Walker(L"hero", 0, 0));
    ASSERT_EQ(host.Run(L"tileMoveX hero 3"), R::success);
    host.Steps(15, 10.0);
    ASSERT_TRUE(Walking(*TileSceneHost::Obj(L"hero")));
    ASSERT_EQ(host.Run(L"save 1"), R::success) << host.Log();
    ASSERT_EQ(host.Run(L"load 1"), R::success) << host.Log();
    ASSERT_TRUE(host.StepUntil([&] { return host.LogCount("LOAD COMPLETE") == 1; })) << host.Log();
    const std::shared_ptr<NObj> loaded = TileSceneHost::Obj(L"hero");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(Walking(*loaded));
    WalkMs(*loaded);
    EXPECT_EQ(TileSceneHost::Tiles(*loaded).GetCurrentTile(), CoreMath::Vector2i(3, 0));
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

TEST_F(CmdHandlerMapMoveTest, AColumnWalkEndsOnItsCellFacingDownAndRunsItsEndCommandOnce)
{
    const std::shared_ptr<NObj> hero = Walker(L"hero", 2, 0);
    ASSERT_TRUE(hero);
    ASSERT_EQ(host.Run(L"walkSpeed hero 200"), R::success);
    ASSERT_EQ(host.Run(L"datavar ended = 0"), R::success);
    ASSERT_EQ(host.Run(L"tileMoveY2 hero 3 \"datavar began = 1\" \"datavar ended += 1\""), R::success);
    EXPECT_NEAR(WalkMs(*hero), 600.0, 20.0);
    host.Steps(3);
    EXPECT_EQ(TileSceneHost::Tiles(*hero).GetCurrentTile(), CoreMath::Vector2i(2, 3));
    EXPECT_EQ(TileSceneHost::Tiles(*hero)._direction, CTileConfiguration::down);
    EXPECT_EQ(TileSceneHost::Centre(*hero).y(), 112.0f);
    EXPECT_EQ(host.VarText(L"ended"), "1");
    EXPECT_EQ(host.VarText(L"began"), "1");
}

TEST_F(CmdHandlerMapMoveTest, TheStartCommandRunsInPlayModeOnlyWhileTheEndCommandIsAlwaysStored)
{
    const std::shared_ptr<NObj> hero = Walker(L"hero", 0, 2);
    ASSERT_TRUE(hero);
    host.Core().gameplaymode = false;
    ASSERT_EQ(host.Run(L"tileMoveX2 hero 1 \"datavar began = 1\" \"datavar ended = 1\""), R::success);
    EXPECT_EQ(TileSceneHost::Tiles(*hero)._command_after_movement, L"datavar ended = 1");
    host.Steps(3);
    EXPECT_EQ(host.VarText(L"began"), "<missing>");
}

TEST_F(CmdHandlerMapMoveTest, AWalkerWithoutWalkSpeedStaysWhileTheOthersOnTheLineWalk)
{
    const std::shared_ptr<NObj> stuck = Walker(L"stuck", 0, 3);
    const std::shared_ptr<NObj> free = Walker(L"free", 0, 4);
    ASSERT_TRUE(stuck && free);
    stuck->GetAbstractState().GetComponent<CSpriteAnimationCtrl>().GetData().frames_total_duration_ms_override = 0.0;
    host.ClearLog();
    EXPECT_EQ(host.Run(L"tileMoveX2 stuck, free 2"), R::success);
    EXPECT_EQ(host.LogCount("cannot have duration 0 when walk speed is <= 0"), 1) << host.Log();
    EXPECT_FALSE(Walking(*stuck));
    EXPECT_TRUE(TileSceneHost::Tiles(*stuck)._destination_route.empty());
    EXPECT_TRUE(Walking(*free));
}

TEST_F(CmdHandlerMapMoveTest, FacingCommands)
{
    const std::shared_ptr<NObj> hero = Walker(L"hero", 2, 2);
    const std::shared_ptr<NObj> other = Walker(L"other", 1, 0);
    ASSERT_TRUE(hero && other);
    struct Row {
        const wchar_t* line;
        CommandResult result;
        int32_t direction;
    };
    const Row rows[] = {
        {L"lookAt hero hero", R::success, CTileConfiguration::none},
        // Up and to the left: columns decide.
        {L"lookAt hero other", R::success, CTileConfiguration::left},
        {L"direction hero up", R::success, CTileConfiguration::up},
        {L"direction hero right", R::success, CTileConfiguration::right},
        {L"direction hero sideways", R::success, CTileConfiguration::down},
        {L"direction hero left", R::success, CTileConfiguration::left},
        {L"lookAt hero nobody", R::failure_error_handled, CTileConfiguration::left},
        {L"lookAt hero tall", R::failure_error_handled, CTileConfiguration::left},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(host.Run(row.line), row.result) << NHelper::ws2s(row.line);
        EXPECT_EQ(TileSceneHost::Tiles(*hero)._direction, row.direction) << NHelper::ws2s(row.line);
    }
    host.ClearLog();
    EXPECT_EQ(host.Run(L"lookAt hero nobody"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("target: nobody does not exist, or is not a tilemap_cg || tilemap_char\n("), 1)
        << host.Log();
}

}  // namespace
}  // namespace zav
