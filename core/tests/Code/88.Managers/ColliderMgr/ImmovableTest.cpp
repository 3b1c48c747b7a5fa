// Blocking colliders: the push a mover gets out of them, the contacts they record, and the tween
// manager's moves stopped by them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Node.h"
#include "CollisionHost.h"

namespace zav {
namespace {

using Testing::CollisionHost;
using Testing::ColliderOf;
using Testing::TransformOf;
using Block = CColliderMgr::ImmovableBlock;


// Each row asks for the block once and compares offset and side. The rows show side 1 for a mover
// left of the blocker, 2 for right and 3 for above, with 0 for no push; the offset is negative on
// the left and above.
TEST(Immovable, ThePushLeavesTheMoverOnTheAxisOfLeastOverlapWithinTheAllowance)
{
    // Centre and size of a blocker, as the host's Rect takes them. The defaults make it an active
    // rectangle, so a row spells out shape and active just where they differ.
    struct Blocker {
        float cx, cy;
        int w, h;
        ColliderType shape = ColliderType::rect;
        bool active = true;
    };
    // The block is written as offset, then side. The contacts are counted apart from the push,
    // because a mover that only touches a wall is recorded but not pushed.
    struct Row {
        const char* what;
        float cx, cy;
        int w, h;
        std::vector<Blocker> blockers;
        int allowance;
        Block block;
        size_t contacts;
        ColliderType mover_shape = ColliderType::rect;
    };
    // The main blocker spans x 10 to 30 and y 0 to 20.
    const Blocker wall{20, 10, 20, 20};
    // In the first row the mover spans x 3 to 13 and y 0 to 10, so it overlaps the wall by 3 in x
    // and 10 in y and takes x. The allowance is added against the push and not clamped at 0: -3
    // becomes -2 with 1 and +2 with 5, while the side stays 1.
    const std::vector<Row> rows = {
        {"from the left", 8, 5, 10, 10, {wall}, 0, {-3, 1}, 1},
        {"from the left, allowance 1", 8, 5, 10, 10, {wall}, 1, {-2, 1}, 1},
        {"from the left, allowance 5", 8, 5, 10, 10, {wall}, 5, {2, 1}, 1},
        {"from above", 31, -3, 10, 10, {wall}, 0, {-2, 3}, 1},
        {"equal overlaps take x", 32, 22, 10, 10, {wall}, 0, {3, 2}, 1},
        {"only touching", 5, 5, 10, 10, {wall}, 0, {0, 0}, 1},
        {"inactive blocker", 8, 5, 10, 10, {{20, 10, 20, 20, ColliderType::rect, false}}, 0, {0, 0}, 0},
        {"tile blocker", 8, 5, 10, 10, {{20, 10, 20, 20, ColliderType::rect_tile}}, 0, {0, 0}, 0},
        {"tile mover", 8, 5, 10, 10, {wall}, 0, {0, 0}, 0, ColliderType::rect_tile},
        // Overlaps (-3, 10) and (10, -6): the second's least axis (6) is deeper.
        {"the deeper of two", 8, 5, 10, 10, {wall, {8, 14, 20, 20}}, 0, {-6, 3}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CollisionHost host;
        // The allowance is a system variable, not an argument of the query, so it has to be set
        // before the block is asked for.
        host.Sys().physics_entry_allowance.setCurVal(row.allowance);
        for (size_t i = 0; i < row.blockers.size(); ++i) {
            const Blocker& b = row.blockers[i];
            // The blocker is built as a rectangle and altered afterwards, which keeps its size and
            // place the same whatever shape the row gives it. This must happen before the frame
            // that collects the colliders.
            auto blocker = host.Rect(L"W" + std::to_wstring(i), L"wall", b.cx, b.cy, b.w, b.h);
            ColliderOf(*blocker).prevent_entry = true;
            ColliderOf(*blocker).shape = b.shape;
            ColliderOf(*blocker).active = b.active;
        }
        auto mover = host.Rect(L"M", L"hero", row.cx, row.cy, row.w, row.h);
        ColliderOf(*mover).shape = row.mover_shape;
        host.Frame();
        // The screen space passed here is a label of the test's own. Finding it in the contacts
        // below, with the mover on the left, shows that the query recorded them and not the
        // frame's own detection.
        const Block got = host.mgr().GetImmovableBlockDirection(L"M", ColliderOf(*mover), L"space");
        EXPECT_EQ(got.side, row.block.side);
        EXPECT_FLOAT_EQ(got.offset, row.block.offset);
        const auto& contacts = host.mgr().get_collided_pairs_cur_frame();
        ASSERT_EQ(contacts.size(), row.contacts);
        for (const auto& contact : contacts) {
            EXPECT_EQ(contact.lhs_name, L"M");
            EXPECT_EQ(contact.lhs_gid, host.Group(L"hero"));
            EXPECT_EQ(contact.screenspace_name, L"space");
        }
    }
    // The penetration itself, signed toward the mover's side.
    CollisionHost host;
    // The mover's right edge at 13 is 3 past the wall's left edge at 10, hence -3 for a mover on
    // the left. Its whole height of 10 lies within the wall's y range, hence 10.
    auto blocker = host.Rect(L"W", L"wall", 20, 10, 20, 20);
    ColliderOf(*blocker).prevent_entry = true;
    auto mover = host.Rect(L"M", L"hero", 8, 5, 10, 10);
    host.Frame();
    EXPECT_EQ(host.mgr().CheckImmovableCollision(L"M", ColliderOf(*mover), L""),
              std::vector<CoreMath::Vector3f>{CoreMath::Vector3f(-3, 10, 0)});
}

TEST(Immovable, ASphereMoverRecordsItsContactAndIsNeverPushed)
{
    // The centres are 6 apart and the radii add up to 7, so the spheres do overlap. The mover
    // blocks entry too, which shows that it is not taken for its own blocker.
    CollisionHost host;
    auto ball = host.Sphere(L"B", L"wall", 0, 0, 5);
    ColliderOf(*ball).prevent_entry = true;
    auto mover = host.Sphere(L"M", L"hero", 6, 0, 2);
    ColliderOf(*mover).prevent_entry = true;
    host.Frame();
    EXPECT_TRUE(host.mgr().CheckImmovableCollision(L"M", ColliderOf(*mover), L"").empty());
    EXPECT_EQ(host.mgr().GetImmovableBlockDirection(L"M", ColliderOf(*mover), L"").side, 0);
    // Each of the two queries above added a contact with the ball, though neither gave a push.
    // Repeated queries in one frame are therefore not merged.
    ASSERT_EQ(host.mgr().get_collided_pairs_cur_frame().size(), 2u);
    EXPECT_EQ(host.mgr().get_collided_pairs_cur_frame()[0].rhs_name, L"B");
}

TEST(Immovable, TheAnswerFollowsTheMoverWhereItStandsAtEachCall)
{
    CollisionHost host;
    auto blocker = host.Rect(L"W", L"wall", 20, 10, 20, 20);
    ColliderOf(*blocker).prevent_entry = true;
    auto mover = host.Rect(L"M", L"hero", 8, 5, 10, 10);
    host.Step();
    // The colliders are collected once and not again after the moves below, so the changing
    // answers come from the mover's current rectangle and not from the one at collection.
    host.mgr().BeginFrame();
    host.mgr().CollectColliders();
    EXPECT_FLOAT_EQ(host.mgr().GetImmovableBlockDirection(L"M", ColliderOf(*mover), L"").offset, -3);
    // The mover now spans x 4 to 14 and is 4 deep instead of 3. At x = 0 it ends at 5, short of
    // the wall at 10, and nothing blocks it.
    CollisionHost::MoveTo(*mover, 9, 5);
    EXPECT_FLOAT_EQ(host.mgr().GetImmovableBlockDirection(L"M", ColliderOf(*mover), L"").offset, -4);
    CollisionHost::MoveTo(*mover, 0, 5);
    EXPECT_EQ(host.mgr().GetImmovableBlockDirection(L"M", ColliderOf(*mover), L"").side, 0);
}

TEST(Immovable, AMoveTowardAWallStopsAtItAndItsStartCheckRuns)
{
    CollisionHost host;
    // The check names the group hero, which belongs to the feet and not to the object called hero.
    // The braces in the command are filled with the name of the collider on that side.
    ASSERT_TRUE(host.mgr().AddCollisionCheck(L"hero", L"wall", CColliderMgr::CollisionType::collision_start,
                                             L"datavar hit = {}", L""));
    auto wall = host.Rect(L"wall", L"wall", 120, 0, 20, 200);
    ColliderOf(*wall).prevent_entry = true;
    // The moved object has no extent of its own and is in another group. Its child, the feet,
    // carries the blocking collider, so the move of the parent has to be stopped through the
    // child.
    auto hero = host.Rect(L"hero", L"body", 0, 0, 0, 0);
    auto feet = host.Rect(L"feet", L"hero", 0, 0, 10, 10);
    ColliderOf(*feet).prevent_entry = true;
    ASSERT_TRUE(hero->GetState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(feet));
    host.Step();
    // The wall starts at x = 110 and the feet reach 5 beyond the hero's centre, so the hero should
    // halt at 105. Unhindered, the move would end at 200, well behind the wall.
    ASSERT_EQ(host.Run(L"movex hero 200 100"), CommandResult::success) << host.Log();
    host.Steps(100);
    const CoreMath::Rect<int32_t> feet_rect = ColliderOf(*feet).getCollisionRectWorld().rect;
    const CoreMath::Rect<int32_t> wall_rect = ColliderOf(*wall).getCollisionRectWorld().rect;
    // Equal edges mean the feet rest against the wall with neither a gap nor an overlap left. That
    // touch is enough to run the start check, as the next line shows.
    EXPECT_EQ(feet_rect.x + feet_rect.w, wall_rect.x) << feet_rect.x;
    EXPECT_EQ(host.VarText(L"hit"), "feet");
}

}  // namespace
}  // namespace zav
