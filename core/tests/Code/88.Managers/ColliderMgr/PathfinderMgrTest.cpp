// The path finder on a tile layer: walkable cells, straight routes and the cells tile objects hold,
// cell centres, binding by name and its save form.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Support/TileSceneHost.h"

namespace zav {
namespace {

using Cells = std::deque<CoreMath::Vector2i>;
using Testing::TileSceneHost;

// Each test gets a new fixture and with it a new host, so no walk area, object or log line carries
// over from one test to the next.
class PathfinderMgrTest : public ::testing::Test {
protected:
    // A fatal failure in the set-up keeps the test body from running, so the tests can take a
    // started host for granted.
    void SetUp() override { ASSERT_TRUE(host.StartEmpty()); }

    // The route lists the cells from start to goal with both ends included. It is empty when there
    // is no route, so a route to the start itself, which has one cell, can be told from a refusal.
    static Cells Route(CoreMath::Vector2i from, CoreMath::Vector2i to)
    {
        return TileSceneHost::Pathfinder().GetRoute(from, to);
    }

    TileSceneHost host;
};

TEST_F(PathfinderMgrTest, RoutesAreStraightRunsOfFreeWalkableCellsInsideTheGrid)
{
    ASSERT_TRUE(host.BindTown());
    CPathfinderMgr& pathfinder = TileSceneHost::Pathfinder();
    // The town is 4 columns by 3 rows with one empty cell at (1, 1); the rows below rely on these
    // numbers for their edges and for the blocked route.
    EXPECT_EQ(pathfinder.GetGridSize(), CoreMath::Vector2i(4, 3));
    EXPECT_EQ(pathfinder.GetCellSize(), CoreMath::Vector2i(32, 32));
    EXPECT_FALSE(pathfinder.IsWalkable(1, 1));
    EXPECT_TRUE(pathfinder.IsWalkable(2, 1));

    struct Row {
        const char* what;
        CoreMath::Vector2i from, to;
        Cells route;
    };
    // The rows tell the start from the cells stepped into. A walk may begin on an unwalkable cell
    // or below the grid, but a step onto an empty cell or out of the grid empties the whole route
    // and does not shorten it.
    const Row rows[] = {
        {"to itself, unwalkable", {1, 1}, {1, 1}, {{1, 1}}},
        {"three to the right", {0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"two up", {0, 2}, {0, 0}, {{0, 2}, {0, 1}, {0, 0}}},
        {"to the left of the grid", {0, 0}, {-1, 0}, {}},
        {"to the right of the grid", {0, 0}, {4, 0}, {}},
        {"below the grid", {3, 2}, {3, 3}, {}},
        {"through the empty cell", {0, 1}, {2, 1}, {}},
        // Its cells would alias cells of the row above.
        {"from outside the grid", {-2, 2}, {0, 2}, {}},
        // The start is never refused: only the cells stepped into count.
        {"from below the grid into it", {0, 3}, {0, 1}, {{0, 3}, {0, 2}, {0, 1}}},
        {"from inside out of the grid", {0, 1}, {0, 3}, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Route(row.from, row.to), row.route) << row.what;
}

TEST_F(PathfinderMgrTest, CellsThatTileObjectsHoldBlockOthersButNotTheirOwnWalk)
{
    ASSERT_TRUE(host.BindTown());
    // One object stands in the middle of the top row and the other on the last cell of the bottom
    // row. That covers a held cell on the way and a held cell as the goal.
    ASSERT_EQ(host.RunFetched(L"walkAreaCG mid hero.png 2 0 5 0 0"), CommandResult::success) << host.Log();
    ASSERT_EQ(host.RunFetched(L"walkAreaCG last hero.png 3 2 5 0 0"), CommandResult::success) << host.Log();
    // The holds are taken during a step, so the routes are asked after it.
    host.Step();
    CPathfinderMgr& pathfinder = TileSceneHost::Pathfinder();

    // Asking for the cell an object stands on, from that cell, gives a route of one: the hold on
    // the start does not count.
    const Cells self{{2, 0}};
    EXPECT_EQ(Route({2, 0}, {2, 0}), self);
    EXPECT_TRUE(Route({0, 0}, {3, 0}).empty());
    EXPECT_TRUE(Route({0, 2}, {3, 2}).empty());
    // The walker's own cell is the start, never refused.
    const Cells away{{2, 0}, {3, 0}};
    EXPECT_EQ(Route({2, 0}, {3, 0}), away);

    // This call gives up the hold on (2, 0) while the object still stands there, and the route
    // through it opens with its four cells.
    pathfinder.UpdateCellEntry(2, 0);
    EXPECT_EQ(Route({0, 0}, {3, 0}).size(), 4u);
    // The next step holds it again.
    host.Step();
    // The holds are made anew from where the objects stand, so one cleared by hand lasts no longer
    // than the next step.
    EXPECT_TRUE(Route({0, 0}, {3, 0}).empty());
}

TEST_F(PathfinderMgrTest, EachStepHoldsTheCurrentAndTheNextCellOfEveryTileObject)
{
    ASSERT_TRUE(host.BindTown());
    ASSERT_EQ(host.RunFetched(L"walkAreaCG hero hero.png 0 2 5 0 0"), CommandResult::success) << host.Log();
    host.Step();
    // The walk is three cells long, but one step later the hero is still between the first two.
    // That is the state in which it holds two cells.
    ASSERT_EQ(host.Run(L"tileMoveX hero 3"), CommandResult::success) << host.Log();
    host.Step();
    // Standing on (0, 2) and stepping into (1, 2); (2, 2) is still free.
    EXPECT_TRUE(Route({3, 2}, {0, 2}).empty());
    // The routes start from the right, since a start is not refused and the held cells have to be
    // steps or goals to show. (1, 2) is refused as the cell being entered, while (2, 2) is free
    // although the walk will reach it later.
    EXPECT_TRUE(Route({3, 2}, {1, 2}).empty());
    const Cells free{{3, 2}, {2, 2}};
    EXPECT_EQ(Route({3, 2}, {2, 2}), free);
}

TEST_F(PathfinderMgrTest, CellCentresInPixelsAndInTheWorld)
{
    CPathfinderMgr& pathfinder = TileSceneHost::Pathfinder();
    host.ClearLog();
    // Without a walk area both calls return an empty optional, and each logs the message once,
    // hence the count of 2. The log is cleared first so that earlier lines cannot add to it.
    EXPECT_FALSE(pathfinder.TileToPixel(0, 0));
    EXPECT_FALSE(pathfinder.TileToWorld(0, 0));
    EXPECT_EQ(host.LogCount("attempting to get pixel info from walkarea, without walkarea object"), 2) << host.Log();

    ASSERT_TRUE(host.BindTown(100.0f, 50.0f));
    // The centre is the cell number times 32 plus 16: column 3 gives 96 + 16 = 112 and row 2 gives
    // 64 + 16 = 80. The layer's own position of (100, 50) does not enter.
    EXPECT_EQ(pathfinder.TileToPixel(0, 0), CoreMath::Vector2i(16, 16));
    EXPECT_EQ(pathfinder.TileToPixel(3, 2), CoreMath::Vector2i(112, 80));
    // Far columns are multiplied without overflow and kept in range.
    EXPECT_EQ(pathfinder.TileToPixel(-2147483647 - 1, 0)->x(), -2147483647 - 1);
    // The upper limit is 2147483520, which is 2^31 - 128, the largest float that still fits a
    // 32-bit integer. The lower limit, -2^31, is itself exact as a float and so is reached in
    // full.
    EXPECT_EQ(pathfinder.TileToPixel(2147483647, 0)->x(), 2147483520);
    host.Step();
    const std::optional<CoreMath::Vector3f> world = pathfinder.TileToWorld(0, 0);
    ASSERT_TRUE(world);
    // The world point adds the layer's place to the pixel centre: 100 + 16 and 50 + 16. It passes
    // through float transforms, hence the tolerance.
    EXPECT_NEAR(world->x(), 116.0f, 0.01f);
    EXPECT_NEAR(world->y(), 66.0f, 0.01f);

    // Cells of an odd size show the rounding: half of 15 is taken as 7, so column 1 gives 15 + 7 =
    // 22 and row 0 gives 7.
    host.WriteMap("narrow.json", 4, 3, 15, {{"ground", std::vector<int64_t>(12, 1)}});
    ASSERT_EQ(host.RunFetched(L"tilemap narrow narrow.json 0 0 0 10"), CommandResult::success) << host.Log();
    ASSERT_EQ(host.Run(L"walkArea narrow_ground"), CommandResult::success) << host.Log();
    EXPECT_EQ(pathfinder.TileToPixel(1, 0), CoreMath::Vector2i(22, 7));
}

TEST_F(PathfinderMgrTest, BindingFollowsTheLayerByName)
{
    ASSERT_TRUE(host.BindTown());
    CPathfinderMgr& pathfinder = TileSceneHost::Pathfinder();
    ASSERT_EQ(host.RunFetched(L"cg pic hero.png 0 0 0"), CommandResult::success) << host.Log();
    host.ClearLog();
    // A picture exists but is no tile layer, and nobody does not exist at all. Both commands fail,
    // and the layer bound before stays bound.
    EXPECT_EQ(host.Run(L"walkArea pic"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("could not find obj: pic that can be a walkable area (tile layer)"), 1) << host.Log();
    EXPECT_EQ(host.Run(L"walkArea nobody"), CommandResult::failure_error_handled);
    ASSERT_TRUE(pathfinder.HasWalkAreaObj());
    EXPECT_EQ(pathfinder.GetWalkAreaObj()->getName(), L"town_ground");

    // Ending the bound layer unbinds it at once; a new layer of that name waits for walkArea.
    TileSceneHost::Obj(L"town")->Destroy();
    // Checked before any step, so the binding has to go with the layer and not at the next update.
    // Otherwise the path finder would still point to an ended object.
    EXPECT_FALSE(pathfinder.HasWalkAreaObj());
    ASSERT_EQ(host.RunFetched(L"tilemap town town.json 0 0 0 10"), CommandResult::success) << host.Log();
    host.Step();
    // The new layer has the old name and has been through a step, yet it is not picked up: the
    // name is looked up when walkArea runs, not watched.
    EXPECT_FALSE(pathfinder.HasWalkAreaObj());
    EXPECT_EQ(host.Run(L"walkArea town_ground"), CommandResult::success);
    EXPECT_TRUE(pathfinder.HasWalkAreaObj());
}

TEST_F(PathfinderMgrTest, TheSaveFormHoldsTheBoundNameAndALoadBindsItAgain)
{
    CPathfinderMgr& pathfinder = TileSceneHost::Pathfinder();
    // Saves into a fresh document each time and returns the stored name.
    const auto saved = [&] {
        pugi::xml_document doc;
        pathfinder.SaveToData(doc);
        const pugi::xml_node node = doc.child("CPathfinderMgr");
        // pugixml gives an empty text both for a missing attribute and for an empty one, so its
        // presence is checked apart from its value. It is written even when nothing is bound.
        EXPECT_TRUE(node.attribute("_walk_tilelayer_name"));
        return std::string(node.attribute("_walk_tilelayer_name").value());
    };
    EXPECT_EQ(saved(), "");
    ASSERT_TRUE(host.BindTown());
    EXPECT_EQ(saved(), "town_ground");

    pugi::xml_document doc;
    // The save form is built by hand with a layer other than the bound one, so the load has to
    // replace the binding and cannot pass by leaving it alone.
    doc.append_child("CPathfinderMgr").append_attribute("_walk_tilelayer_name") = "town_top";
    ASSERT_TRUE(pathfinder.CreateFromData(doc));
    // The binding is looked at after an update, which gives the path finder the chance to find the
    // loaded name among the objects.
    pathfinder.Update();
    ASSERT_TRUE(pathfinder.HasWalkAreaObj());
    EXPECT_EQ(pathfinder.GetWalkAreaObj()->getName(), L"town_top");
    // The top layer is full: (1, 1) can be walked now.
    EXPECT_TRUE(pathfinder.IsWalkable(1, 1));

    // A name that no object has still loads with success. The earlier binding to town_top is
    // dropped at once, and a save made now holds an empty name, not the one that was asked for.
    doc.child("CPathfinderMgr").attribute("_walk_tilelayer_name") = "gone";
    ASSERT_TRUE(pathfinder.CreateFromData(doc));
    EXPECT_FALSE(pathfinder.HasWalkAreaObj());
    EXPECT_EQ(saved(), "");
}

}  // namespace
}  // namespace zav
