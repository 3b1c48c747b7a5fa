// The movement appliers on their own: the collision side rule, and tweens whose value lists the
// appliers cannot read.
#include "Code/88.Managers/TweenMgr/TweenMgr.h"

#include <gtest/gtest.h>

#include "Support/CheckCapture.h"
#include "Support/TweenScene.h"

namespace zav {
namespace {

using Testing::TweenScene;
using CoreMath::Vector3f;

TEST(TweenMoveAppliers, ASideOffsetPushesBackOnlyAgainstTheMotion)
{
    struct Case {
        const char* what;
        Vector3f movement;
        int32_t side;
        Vector3f position;
        int32_t result_side;
    };
    // From (10, 20, 30), offset -2.
    const Case cases[] = {
        {"no movement keeps the side", {0, 0, 0}, 3, {10, 20, 30}, 3},
        {"+x blocked", {5, 0, 0}, 1, {8, 20, 30}, 1},
        {"-x blocked", {-5, 1, 0}, 2, {8, 20, 30}, 2},
        {"+x side while moving -x", {-5, 0, 0}, 1, {10, 20, 30}, 0},
        {"+y blocked", {0, 4, 0}, 3, {10, 18, 30}, 3},
        {"-y blocked", {0, -4, 0}, 4, {10, 18, 30}, 4},
        {"+z blocked", {0, 0, 1}, 5, {10, 20, 28}, 5},
        {"-z blocked", {0, 0, -1}, 6, {10, 20, 28}, 6},
        {"a side of another axis", {5, 0, 0}, 3, {10, 20, 30}, 0},
        {"no side", {5, 0, 0}, 0, {10, 20, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CTweenMgr::ImmovableCollisionResult got =
            CTweenMgr::ApplyCollisionSideOffset({10, 20, 30}, c.movement, c.side, -2);
        EXPECT_EQ(got.position, c.position);
        EXPECT_EQ(got.side, c.result_side);
    }
}

TEST(TweenMoveAppliers, UnreadableValueListsEndTheTweenWithoutMovingTheObject)
{
    TweenScene scene;
    const auto obj = scene.AddObj(L"obj");
    obj->Get<CTransform>().SetXY(10, 20);
    struct Case {
        TweenType type;
        std::vector<float> init, dest, extra;
    };
    const Case cases[] = {
        {TweenType::SpeedX, {0}, {100}, {}},
        {TweenType::SpeedY, {0, 0}, {100, 0}, {0}},
        {TweenType::AccelerationY, {0}, {100}, {0, 0}},
        {TweenType::Jump, {-300}, {0}, {-300, 0, 0}},
        {TweenType::Jump, {-300, 900}, {0, 0}, {-300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TweenInfo tween = TweenScene::Make(obj.get(), c.type, c.init, c.dest, 0);
        tween.duration.type = TweenInfo::DurationType::untimed;
        tween.extra_data = c.extra;
        Testing::CheckCapture checks;
        EXPECT_EQ(scene.tweens().applyTween(tween, 0, 100), CTweenMgr::finished);
        EXPECT_EQ(checks.Checks(), 1);
        EXPECT_EQ(obj->Get<CTransform>().GetCreateOriginPos(), Vector3f(10, 20, 0));
    }
}

}  // namespace
}  // namespace zav
