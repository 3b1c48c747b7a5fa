// The collision check commands: lines run when groups meet, face checks, physics on and off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/TileSceneHost.h"

namespace zav {
namespace {

using R = CommandResult;
using Testing::TileSceneHost;
using Check = CColliderMgr::CollisionCheck;

// Commands go in through the host, while their outcome is read from the collider manager
// singleton, so a test can inspect a registered check without stepping the game. Effects of a
// check's own line show up as variables after host.Steps.
class CmdHandlerCollisionChecksTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may take a started,
    // empty scene for granted.
    void SetUp() override { ASSERT_TRUE(host.StartEmpty()); }

    // This is the manager's live list and not a copy: sizes and last elements must be read again
    // after a command that registers or removes checks.
    static const std::vector<Check>& Checks() { return CColliderMgr::GetInstance().GetCollisionChecks(); }
    static int32_t Group(const wchar_t* name) { return CColliderMgr::GetInstance().GetCollisionGroupID(name); }

    TileSceneHost host;
};

TEST_F(CmdHandlerCollisionChecksTest, AStartCheckRunsItsLineOnceWhenTwoGroupsBeginToTouch)
{
    ASSERT_EQ(host.RunFetched(L"cg objA hero.png 100 100 5"), R::success) << host.Log();
    ASSERT_EQ(host.RunFetched(L"cg objB hero.png 300 100 5"), R::success) << host.Log();
    ASSERT_EQ(host.Run(L"addColliderRect objA 0 0 27 27"), R::success);
    ASSERT_EQ(host.Run(L"addColliderRect objB 0 0 27 27"), R::success);
    // This line is there to be replaced; the later start check for the same two groups takes its
    // place.
    ASSERT_EQ(host.Run(L"onCollisionStart objA objB \"datavar hit = {}\""), R::success) << host.Log();
    ASSERT_EQ(host.Run(L"datavar runs = 0"), R::success);
    // The line sets a fixed value instead of adding, so however often it runs while the groups
    // touch, it leaves runs at 1.
    ASSERT_EQ(host.Run(L"onCollisionCont objA objB \"datavar runs = 1\""), R::success);
    ASSERT_EQ(host.Run(L"onCollisionStart objA objB \"datavar runs += 1\""), R::success);
    // The second registration took the place of the first.
    ASSERT_EQ(Checks().size(), 2u);
    // The new start check stands behind the cont check, so a replacement drops the old entry and
    // appends the new one instead of overwriting it in place.
    EXPECT_EQ(Checks().back().command, L"datavar runs += 1");

    // The objects are 200 apart and their rectangles 27 wide, so nothing touches yet and runs must
    // stay 0.
    host.Steps(3);
    EXPECT_EQ(host.VarText(L"runs"), "0");
    // Moving objB from x 300 to objA's own position makes the rectangles overlap completely, which
    // is the first contact of the two groups.
    ASSERT_EQ(host.Run(L"move objB 100 100 0"), R::success);
    host.Steps(5);
    EXPECT_EQ(host.VarText(L"runs"), "1");
    // The groups still overlap during these steps; an ongoing contact is not a second start.
    host.Steps(5);
    EXPECT_EQ(host.VarText(L"runs"), "1");

    // Checks run only while physics runs.
    ASSERT_EQ(host.Run(L"move objB 300 100 0"), R::success);
    // These steps let the pair part while physics still runs, so the next overlap would count as a
    // new start if physics were left on.
    host.Steps(3);
    ASSERT_EQ(host.Run(L"runPhysics false"), R::success);
    ASSERT_EQ(host.Run(L"move objB 100 100 0"), R::success);
    host.Steps(5);
    EXPECT_EQ(host.VarText(L"runs"), "1");
}

TEST_F(CmdHandlerCollisionChecksTest, TheFirstPlaceholderIsTheFirstGroupsCollider)
{
    ASSERT_EQ(host.RunFetched(L"cg objA hero.png 100 100 5"), R::success) << host.Log();
    ASSERT_EQ(host.RunFetched(L"cg objB hero.png 100 100 5"), R::success) << host.Log();
    ASSERT_EQ(host.Run(L"addColliderRect objA 0 0 27 27"), R::success);
    ASSERT_EQ(host.Run(L"addColliderRect objB 0 0 27 27"), R::success);
    // objB is named first although objA was created first, so the result shows that the order in
    // the command decides what {} becomes. Both objects already share one position, so contact
    // begins without a move.
    ASSERT_EQ(host.Run(L"onCollisionStart objB objA \"datavar hit = {}\""), R::success);
    host.Steps(5);
    // The placeholder yields the name of the collider object, objB_collider, and not the group
    // name objB.
    EXPECT_EQ(host.VarText(L"hit"), "objB_collider");
}

TEST_F(CmdHandlerCollisionChecksTest, RegistrationsAndTheirRefusals)
{
    struct Row {
        const wchar_t* line;
        CommandResult result;
        // An empty text means that the log is not checked for this row.
        const char* log;
    };
    // The first line names one group twice. In the second, left is taken as a side and no command
    // remains; in the third, talk is no side, so the sides are missing altogether. The first two
    // log their own message, the others just return a result.
    const Row rows[] = {
        {L"onCollisionStart a a jump x", R::failure_error_handled, "invalid parameters"},
        {L"onFaceCollision a b left", R::failure_error_handled, "invalid parameters"},
        {L"onFaceCollision a b talk now", R::error_invalid_input, ""},
        {L"runPhysics yes", R::error_invalid_input, ""},
        {L"entryAllowance x", R::error_invalid_input, ""},
    };
    for (const Row& row : rows) {
        // Two rows expect the same message exactly once, so what the earlier row logged has to go
        // first.
        host.ClearLog();
        EXPECT_EQ(host.Run(row.line), row.result) << NHelper::ws2s(row.line);
        if (*row.log) {
            EXPECT_EQ(host.LogCount(row.log), 1) << host.Log();
        }
    }
    // A refused line must not leave a half-made check behind.
    EXPECT_TRUE(Checks().empty());

    // Both settings change as the command runs; no step is needed before they are read.
    ASSERT_EQ(host.Run(L"entryAllowance 6"), R::success);
    EXPECT_EQ(host.Sys().physics_entry_allowance.getCurVal(), 6);
    ASSERT_EQ(host.Run(L"runPhysics false"), R::success);
    EXPECT_FALSE(host.Sys().run_physics.getCurVal());

    // Sides are taken in the order left, right, up, down; a quoted word with more after it is the
    // condition, a quoted last word the command.
    struct Face {
        const wchar_t* line;
        std::unordered_set<int32_t> sides;
        std::wstring condition;
        std::wstring command;
    };
    // In the first line up is taken, and as left comes before up in the fixed order, it is no
    // longer a side but the start of the command "left talk". The second skips up and gives sides
    // 1, 2 and 4; its condition keeps its quotes. In the third the quoted part is last, so it is
    // the command and loses its quotes.
    const Face faces[] = {
        {L"onFaceCollision hero npc up left talk", {3}, L"", L"left talk"},
        {L"onFaceCollision hero cat left right down \"x == 1\" jump x", {1, 2, 4}, L"\"x == 1\"", L"jump x"},
        {L"onFaceCollision hero dog right \"jump x\"", {2}, L"", L"jump x"},
    };
    for (const Face& face : faces) {
        ASSERT_EQ(host.Run(face.line), R::success) << NHelper::ws2s(face.line) << host.Log();
        // The reference is fetched anew in each round, because a registration may move the
        // elements of the vector.
        const Check& check = Checks().back();
        EXPECT_EQ(check.type, CColliderMgr::CollisionType::face_collision);
        EXPECT_EQ(check.restrict_to_directions, face.sides) << NHelper::ws2s(face.line);
        EXPECT_EQ(check.trigger_condition, face.condition) << NHelper::ws2s(face.line);
        EXPECT_EQ(check.command, face.command) << NHelper::ws2s(face.line);
    }

    // Removal names the groups in their order.
    ASSERT_EQ(host.Run(L"onCollisionExit objA objB x"), R::success);
    // Four checks are registered here: the three face checks and the exit check.
    const size_t before = Checks().size();
    // Naming the groups the other way round matches nothing, yet the command still succeeds.
    EXPECT_EQ(host.Run(L"removeCollisionChecks objB objA"), R::success);
    ASSERT_EQ(Checks().size(), before);
    EXPECT_EQ(Checks().back().obj_lhs_group_id, Group(L"objA"));
    EXPECT_EQ(host.Run(L"removeCollisionChecks objA objB"), R::success);
    // Just the exit check is gone; the face checks of the hero groups stay until everything is
    // cleared.
    EXPECT_EQ(Checks().size(), before - 1);
    EXPECT_EQ(host.Run(L"clearCollisionChecks"), R::success);
    EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace zav
