// The collider commands: colliders of objects, cells and tile layers, and their removal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/80.Obj/Physics/NColliderRect.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/TileSceneHost.h"

namespace zav {
namespace {

using R = CommandResult;
using Testing::TileSceneHost;

// Each test gets its own host. If StartEmpty fails, the fatal assertion in SetUp makes gtest skip
// the test body. The static helpers find objects by name, so a test can look again after a command
// has replaced or removed something.
class CmdHandlerPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.StartEmpty()); }

    // Null means either that no object has this name or that it carries no collider. The local
    // shared_ptr ends with the call, so the returned pointer does not keep the object alive.
    static CCollider* Shape(const wchar_t* name)
    {
        const std::shared_ptr<NObj> obj = TileSceneHost::Obj(name);
        return obj ? obj->GetAbstractState().TryGetComponent<CCollider>() : nullptr;
    }
    // A collider stores only a group id, so the name has to come from the manager that issued it.
    static std::wstring GroupOf(const CCollider& shape)
    {
        return CColliderMgr::GetInstance().GetCollisionGroupName(shape.group_id);
    }
    // Null also covers an unknown name, so compare with an expected parent rather than reading
    // null as "has no parent".
    static NObj* ParentOf(const wchar_t* name)
    {
        const std::shared_ptr<NObj> obj = TileSceneHost::Obj(name);
        return obj ? obj->GetAbstractState().GetComponent<CNode>().GetParent() : nullptr;
    }
    // The tile colliders under the walk area, by name: their cells.
    static std::vector<std::pair<std::wstring, CoreMath::Vector2i>> TileColliders()
    {
        // The order is that of the node's children, and the tests compare whole lists, so they
        // check the order of creation too.
        std::vector<std::pair<std::wstring, CoreMath::Vector2i>> found;
        // Children that are no longer running are left out, which lets a test expect an empty list
        // straight after clearChildColliders, without a step in between.
        for (const auto& child :
             TileSceneHost::Pathfinder().GetWalkAreaObj()->GetAbstractState().GetComponent<CNode>().GetChildren())
            if (child->getNType() == NType::collider_rect && child->GetRunState() == NRunState::running)
                found.emplace_back(child->getName(), TileSceneHost::Tiles(*child).GetCurrentTile());
        return found;
    }

    TileSceneHost host;
};

TEST_F(CmdHandlerPhysicsTest, RectangleCollidersAloneAndOnObjects)
{
    ASSERT_EQ(host.RunFetched(L"cg objA hero.png 100 100 5"), R::success) << host.Log();
    // With only numbers after the object, the collider gets the object's name plus _collider, and
    // its group is the object's name.
    ASSERT_EQ(host.Run(L"addColliderRect objA 0 0 27 27"), R::success) << host.Log();
    CCollider* attached = Shape(L"objA_collider");
    ASSERT_TRUE(attached);
    EXPECT_EQ(GroupOf(*attached), L"objA");
    EXPECT_EQ(attached->size, CoreMath::Vector2i(27, 27));
    // The collider is an object of its own, attached as a child, unlike the tile colliders further
    // down that sit on the object itself.
    EXPECT_EQ(ParentOf(L"objA_collider"), TileSceneHost::Obj(L"objA").get());
    host.ClearLog();
    // The default name is the same each time, so a second unnamed collider on objA clashes with
    // the first.
    EXPECT_EQ(host.Run(L"addColliderRect objA 0 0 27 27"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("collider with name: objA_collider already exists."), 1) << host.Log();
    EXPECT_EQ(host.Run(L"addColliderRect nobody 0 0 27 27"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("parent: nobody does not exist"), 1) << host.Log();

    ASSERT_EQ(host.RunFetched(L"cg objC hero.png 0 0 5"), R::success) << host.Log();
    struct Row {
        const wchar_t* line;
        const wchar_t* name;
        const wchar_t* group;
        CoreMath::Vector2f at;
        CoreMath::Vector2i size;
        bool prevent;
    };
    // For colliderRect a single word is both name and group, and a second word is the group. For
    // addColliderRect a single extra word is the group and the name stays the default, as with
    // feet; two words are name and group, as with fist hands.
    const Row rows[] = {
        {L"colliderRect wall 10 20 30 40", L"wall", L"wall", {10, 20}, {30, 40}, false},
        {L"colliderRect thin 10.5 20 30.9 40", L"thin", L"thin", {10.5f, 20}, {30, 40}, false},
        {L"colliderRect gate walls 1 2 3 4 preventEntry", L"gate", L"walls", {1, 2}, {3, 4}, true},
        {L"colliderRect door walls 1 2 3 4 preventEntry x", L"door", L"walls", {1, 2}, {3, 4}, false},
        {L"addColliderRect objA fist hands 1 2 3 4 preventEntry", L"fist", L"hands", {1, 2}, {3, 4}, true},
        {L"addColliderRect objC feet 1 2 3 4", L"objC_collider", L"feet", {1, 2}, {3, 4}, false},
    };
    for (const Row& row : rows) {
        // The result is not compared here; finding the collider under the expected name shows that
        // the command worked.
        host.Run(row.line);
        const CCollider* shape = Shape(row.name);
        ASSERT_TRUE(shape) << NHelper::ws2s(row.line);
        EXPECT_EQ(GroupOf(*shape), row.group) << NHelper::ws2s(row.line);
        EXPECT_EQ(shape->size, row.size) << NHelper::ws2s(row.line);
        // preventEntry counts only as the last word: with an x after it the collider is still
        // made, but the flag stays false.
        EXPECT_EQ(shape->prevent_entry, row.prevent) << NHelper::ws2s(row.line);
    }
    const CoreMath::Vector3f wall = TileSceneHost::Transform(*TileSceneHost::Obj(L"wall")).GetCreateOriginPos();
    EXPECT_EQ(wall.x(), 10.0f);
    EXPECT_EQ(wall.y(), 20.0f);
    // Positions keep their fraction while sizes lose it: the same line gives an x of 10.5 and
    // turns a width of 30.9 into 30.
    EXPECT_EQ(TileSceneHost::Transform(*TileSceneHost::Obj(L"thin")).GetCreateOriginPos().x(), 10.5f);
    // A name already taken is a handled failure, whereas a word that is no number is invalid
    // input.
    EXPECT_EQ(host.Run(L"colliderRect wall 1 2 3 4"), R::failure_error_handled);
    EXPECT_EQ(host.Run(L"colliderRect other 1 2 x 4"), R::error_invalid_input);
}

TEST_F(CmdHandlerPhysicsTest, TileObjectsAndCellsGetTileColliders)
{
    ASSERT_TRUE(host.BindTown());
    ASSERT_EQ(host.RunFetched(L"walkAreaTileChar cat walker.png 16 16 0 1 10 3 -2 up"), R::success) << host.Log();
    // The character gets its collider from walkAreaTileChar itself, on its own object, so it is
    // found under cat and not cat_collider.
    CCollider* own = Shape(L"cat");
    ASSERT_TRUE(own);
    EXPECT_EQ(GroupOf(*own), L"cat");
    EXPECT_EQ(own->shape, ColliderType::rect_tile);
    EXPECT_EQ(own->accept_collision_type, JudgeCollisionType::tile_overlap);
    // The size does not follow the 16 16 of the command.
    EXPECT_EQ(own->size, CoreMath::Vector2i(32, 32));
    // The 3 and -2 of the command arrive with their signs turned, giving (-3, 2).
    EXPECT_EQ(own->rect_offset, CoreMath::Vector2i(-3, 2));

    // A new collider in place of the old one.
    own->prevent_entry = true;
    // The flag set by hand just before must be gone afterwards, which shows that nothing of the
    // old collider is carried over. The collider is looked up afresh from here on, since own
    // points at the replaced one.
    EXPECT_EQ(host.Run(L"addColliderTile cat pets"), R::success);
    EXPECT_EQ(GroupOf(*Shape(L"cat")), L"pets");
    EXPECT_FALSE(Shape(L"cat")->prevent_entry);
    ASSERT_EQ(host.RunFetched(L"cg pic hero.png 0 0 0"), R::success);
    host.ClearLog();
    // pic exists but is a plain cg, so the message covers both an unknown name and an object of
    // the wrong kind.
    EXPECT_EQ(host.Run(L"addColliderTile pic"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("name: pic does not exist or is not a tilemap_cg"), 1) << host.Log();

    // One word before the cell is name and group together; with two, the second is the group.
    EXPECT_EQ(host.Run(L"colliderTile door 3 1"), R::success);
    EXPECT_EQ(host.Run(L"colliderTile gate walls 2 2"), R::success);
    ASSERT_TRUE(Shape(L"door") && Shape(L"gate"));
    EXPECT_EQ(GroupOf(*Shape(L"door")), L"door");
    EXPECT_EQ(GroupOf(*Shape(L"gate")), L"walls");
    EXPECT_EQ(Shape(L"gate")->shape, ColliderType::rect_tile);
    // Cells are 32 wide and high here, so cell (2, 2) has its corner at 64, 64.
    EXPECT_EQ(TileSceneHost::Transform(*TileSceneHost::Obj(L"gate")).getZavPositionTLXY(),
              CoreMath::Vector2f(64.0f, 64.0f));
    const std::vector<std::pair<std::wstring, CoreMath::Vector2i>> cells{{L"door", {3, 1}}, {L"gate", {2, 2}}};
    EXPECT_EQ(TileColliders(), cells);
}

TEST_F(CmdHandlerPhysicsTest, ATileLayerGetsOneColliderPerWallNamedInTurn)
{
    // Walls at cells 0, 1 and 5 of a 4-wide layer; the walk area is the same map's ground.
    std::vector<int64_t> walls(12, 0);
    // Cells are stored row by row, so with a width of 4 index 5 is column 1 of row 1.
    walls[0] = walls[1] = walls[5] = 1;
    // Each layer becomes an object named after the map and the layer, which is where town_ground
    // and town_walls come from.
    host.WriteMap("walled.json", 4, 3, 32, {{"ground", std::vector<int64_t>(12, 1)}, {"walls", walls}});
    ASSERT_EQ(host.RunFetched(L"tilemap town walled.json 0 0 0 10"), R::success) << host.Log();
    ASSERT_EQ(host.Run(L"walkArea town_ground"), R::success);

    using Cells = std::vector<std::pair<std::wstring, CoreMath::Vector2i>>;
    EXPECT_EQ(host.Run(L"addColliderTileLayer town_walls wall"), R::success) << host.Log();
    // The word serves as group and as name prefix, and the walls are numbered from 0 in storage
    // order.
    EXPECT_EQ(TileColliders(), (Cells{{L"wall0", {0, 0}}, {L"wall1", {1, 0}}, {L"wall2", {1, 1}}}));
    EXPECT_EQ(GroupOf(*Shape(L"wall2")), L"wall");

    // The colliders hang under the walk area and not under the walls layer, so that is the object
    // to clear.
    ASSERT_EQ(host.Run(L"clearChildColliders town_ground"), R::success);
    EXPECT_TRUE(TileColliders().empty());
    // A picture takes the name wall1. The numbering must pass over it and still make three
    // colliders: wall0, wall2 and wall3.
    ASSERT_EQ(host.RunFetched(L"cg wall1 hero.png 0 0 0"), R::success);
    EXPECT_EQ(host.Run(L"addColliderTileLayer town_walls wall"), R::success);
    EXPECT_EQ(TileColliders(), (Cells{{L"wall0", {0, 0}}, {L"wall2", {1, 0}}, {L"wall3", {1, 1}}}));

    // A numeric group word is the group, not a cell.
    ASSERT_EQ(host.Run(L"clearChildColliders town_ground"), R::success);
    EXPECT_EQ(host.Run(L"addColliderTileLayer town_walls 5"), R::success);
    // The number is appended to the word as text, so the group 5 yields 50, 51 and 52.
    EXPECT_EQ(TileColliders(), (Cells{{L"50", {0, 0}}, {L"51", {1, 0}}, {L"52", {1, 1}}}));
    EXPECT_EQ(GroupOf(*Shape(L"52")), L"5");

    // A layer wider than the walk area places by its own width.
    std::vector<int64_t> far(16, 0);
    // With a width of 8, index 9 is cell (1, 1). Using the walk area's width of 4 would give (1,
    // 2) instead.
    far[0] = far[1] = far[9] = 1;
    host.WriteMap("wide.json", 8, 2, 32, {{"walls", far}});
    ASSERT_EQ(host.RunFetched(L"tilemap wide wide.json 0 0 0 10"), R::success) << host.Log();
    ASSERT_EQ(host.Run(L"clearChildColliders town_ground"), R::success);
    EXPECT_EQ(host.Run(L"addColliderTileLayer wide_walls far"), R::success);
    EXPECT_EQ(TileColliders(), (Cells{{L"far0", {0, 0}}, {L"far1", {1, 0}}, {L"far2", {1, 1}}}));

    host.ClearLog();
    EXPECT_EQ(host.Run(L"addColliderTileLayer nobody wall"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("name: nobody does not exist or is not a tilemap_layer"), 1) << host.Log();
}

TEST_F(CmdHandlerPhysicsTest, ALayerOfTooManyWallsMakesNone)
{
    // All cells are walls, and 257 times 256 is 65792, the count the log has to name.
    host.WriteMap("huge.json", 257, 256, 32, {{"walls", std::vector<int64_t>(257 * 256, 1)}});
    ASSERT_EQ(host.RunFetched(L"tilemap huge huge.json 0 0 0 10"), R::success) << host.Log();
    // The layer is its own walk area here, so TileColliders() looks where its colliders would have
    // been attached.
    ASSERT_EQ(host.Run(L"walkArea huge_walls"), R::success);
    host.ClearLog();
    EXPECT_EQ(host.Run(L"addColliderTileLayer huge_walls wall"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("huge_walls has 65792 walls"), 1) << host.Log();
    // One error for the whole layer, not one per wall, and no first portion of colliders left
    // behind.
    EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
    EXPECT_TRUE(TileColliders().empty());
}

TEST_F(CmdHandlerPhysicsTest, ClearChildCollidersRemovesChildrenAndSwitchesAnOwnColliderOff)
{
    ASSERT_TRUE(host.BindTown());
    ASSERT_EQ(host.RunFetched(L"cg objA hero.png 100 100 5"), R::success) << host.Log();
    ASSERT_EQ(host.Run(L"addColliderRect objA 0 0 27 27"), R::success);
    ASSERT_EQ(host.Run(L"clearChildColliders objA"), R::success);
    // The name lookup is made after a step, and the parent must outlive its removed child.
    host.Step();
    EXPECT_FALSE(TileSceneHost::Obj(L"objA_collider"));
    EXPECT_TRUE(TileSceneHost::Obj(L"objA"));

    // This collider is a component of hero itself, so there is no child to remove. Clearing leaves
    // the component in place and sets active to false.
    ASSERT_EQ(host.RunFetched(L"walkAreaCG hero hero.png 2 1 5 0 0"), R::success) << host.Log();
    ASSERT_EQ(host.Run(L"addColliderTile hero"), R::success);
    ASSERT_EQ(host.Run(L"clearChildColliders hero"), R::success);
    ASSERT_TRUE(Shape(L"hero"));
    EXPECT_FALSE(Shape(L"hero")->active);
    EXPECT_TRUE(TileSceneHost::Obj(L"hero"));
    host.ClearLog();
    EXPECT_EQ(host.Run(L"clearChildColliders nobody"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("target: nobody does not exist"), 1) << host.Log();
}

}  // namespace
}  // namespace zav
