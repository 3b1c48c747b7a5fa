// The movement appliers on their own: the collision side rule, the immovable rule against a blocker
// band of a collision double, tile routes on a path-finder double, the cursor's system pointer, and
// tweens whose value lists the appliers cannot read.
#include "Code/88.Managers/TweenMgr/TweenMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Support/CheckCapture.h"
#include "Support/PointerHost.h"
#include "Support/RecordingApp.h"
#include "Support/TweenScene.h"

namespace zav {
namespace {

using Testing::TweenScene;
using Testing::TweenObj;
using CoreMath::Vector3f;

// A child that may block its parent: a transform and a collider.
class sBlockerChild : public NState_Abstract {
public:
    sBlockerChild()
    {
        AddComponent<CTransform>();
        AddComponent<CCollider>();
    }
};

class BlockerChild : public StateObj<sBlockerChild> {
public:
    // The type defaults to a collider rectangle because only children of that type are asked about
    // blocking. Other types are passed in to show that they are skipped.
    BlockerChild(const std::wstring& name, NType type = NType::collider_rect) : StateObj<sBlockerChild>(type, name) {}
};

// A blocker band from y 100 to 110: in its upper half the motion toward +y is stopped at 100, in its
// lower half the motion toward -y at 110. It measures the mover where it stands when asked.
class BandColliders : public CColliderMgr {
public:
    // The answer is the offset that moves the mover back to the edge, and the side it ran into. At
    // y 102 that is -2 with side 3, at y 108 it is 2 with side 4. Both edges count as inside, y
    // 105 belongs to the lower half, and outside the band the answer is empty.
    ImmovableBlock GetImmovableBlockDirection(const std::wstring& name, CCollider& /*collider*/,
                                              const std::wstring& /*screenspace_name*/) override
    {
        asked.push_back(name);
        const float y = mover->Get<CTransform>().GetCreateOriginPos().y();
        if (y < 100.0f || y > 110.0f)
            return {};
        if (y < 105.0f)
            return {100.0f - y, 3};
        return {110.0f - y, 4};
    }

    // Has to be set before the first query, which reads the mover's position through it. The
    // object itself is kept alive by the scene that uses the band.
    TweenObj* mover = nullptr;
    std::vector<std::wstring> asked;
};

// A mover at (0, y) with a running collider-rectangle child that prevents entry, and the band.
struct BandScene {
    explicit BandScene(float y)
    {
        // The collision service is one shared instance, so it is created before anything can ask
        // it, and the band learns its mover before the first step.
        colliders = &CColliderMgr::CreateDerived<BandColliders>();
        mover = scene.AddObj(L"mover");
        colliders->mover = mover.get();
        mover->Get<CTransform>().SetCreateOriginXY(0, y);
        AddChild(L"feet", NType::collider_rect, true);
    }
    // Runs before the members go, so the service with its plain pointer to the mover is gone
    // before the mover is. It also clears the way for the next scene to create its own service.
    ~BandScene() { CColliderMgr::Destroy(); }

    std::shared_ptr<BlockerChild> AddChild(const std::wstring& name, NType type, bool prevent)
    {
        auto child = scene.Add<BlockerChild>(name, type);
        child->GetState().GetComponent<CCollider>().prevent_entry = prevent;
        TweenScene::Attach(*mover, child);
        return child;
    }

    float Y() { return mover->Get<CTransform>().GetCreateOriginPos().y(); }

    // Steps of dt ms until the applier ends the tween, at most count; the steps taken.
    int Run(TweenInfo& tween, float dt, int count)
    {
        // The time is advanced by hand because applyTween takes it as an argument. The applier
        // does not end a move when its time is up, so a result below count means that something
        // stopped the tween.
        for (int i = 0; i < count; ++i) {
            tween.passed_ms += dt;
            if (scene.tweens().applyTween(tween, tween.passed_ms, dt) != CTweenMgr::running)
                return i + 1;
        }
        return count;
    }

    TweenScene scene;
    BandColliders* colliders = nullptr;
    std::shared_ptr<TweenObj> mover;
};

TweenInfo Untimed(NObj* obj, TweenType type, std::vector<float> init, std::vector<float> dest, std::vector<float> extra)
{
    // Make is given a time of 0 and the type is switched to untimed afterwards. The extra values
    // are the tween's working state: speeds, accelerations and jumps read them at each step, and
    // the latter two keep their current speed in the first one.
    TweenInfo tween = TweenScene::Make(obj, type, init, dest, 0);
    tween.duration.type = TweenInfo::DurationType::untimed;
    tween.extra_data = std::move(extra);
    return tween;
}

TEST(TweenMoveAppliers, ASideOffsetPushesBackOnlyAgainstTheMotion)
{
    // Sides come in pairs per axis: 1 and 2 for +x and -x, 3 and 4 for y, 5 and 6 for z. The
    // offset applies only if the movement on that axis points toward the side. It carries its own
    // sign and is simply added, so both +x and -x blocked give 10 - 2 = 8.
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
        // With any movement that does not run into the side, the side comes back as 0, which tells
        // the caller it is not blocked. Without movement the side is passed through unchanged and
        // the position stays.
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
    // Each row breaks the expected shape in one place. A speed takes one start, one end and one
    // extra value, an acceleration needs three extra values, and a jump needs two starts, two ends
    // and three extra values.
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
        // A new capture for each row, so that the single failed check belongs to this tween alone.
        Testing::CheckCapture checks;
        EXPECT_EQ(scene.tweens().applyTween(tween, 0, 100), CTweenMgr::finished);
        EXPECT_EQ(checks.Checks(), 1);
        // The step of 100 ms would move the object if any value were used, so an unchanged
        // position shows that the lists are checked before the motion.
        EXPECT_EQ(obj->Get<CTransform>().GetCreateOriginPos(), Vector3f(10, 20, 0));
    }
}

}  // namespace
}  // namespace zav

namespace zav {
namespace {

TEST(TweenMoveAppliers, ImmovableBlockersStopSpeedsMovesAndJumpsOnTheirAxisOnly)
{
    {
        SCOPED_TRACE("a fall at speed 200 stops on the band and ends");
        BandScene band(0);
        // At 200 units per second a step of 16 ms is 3.2 px, so the mover cannot leap over the
        // band of 10 px. It enters the upper half after about 32 steps and is set back to exactly
        // 100.
        TweenInfo fall = Untimed(band.mover.get(), TweenType::SpeedY, {200}, {200}, {0});
        EXPECT_LT(band.Run(fall, 16, 200), 200);
        EXPECT_FLOAT_EQ(band.Y(), 100);
    }
    {
        SCOPED_TRACE("one step that would pass the band is stopped by the probe");
        BandScene band(99.5f);
        // Ten seconds at speed 200 are 2000 px, and at the far end the band would answer nothing.
        // The single query therefore has to come while the mover stands just inside the band, a
        // short way ahead of 99.5 and still in the upper half.
        TweenInfo fall = Untimed(band.mover.get(), TweenType::SpeedY, {200}, {200}, {0});
        EXPECT_EQ(band.Run(fall, 10000, 1), 1);
        EXPECT_FLOAT_EQ(band.Y(), 100);
        EXPECT_EQ(band.colliders->asked, std::vector<std::wstring>{L"feet"});
    }
    {
        SCOPED_TRACE("an acceleration with stopOnCollisionY+ loses its speed and stays put");
        BandScene band(99);
        // The first extra value is the current speed, 100 here, and the 4 asks to stop on a
        // collision toward +y. Unlike the falls above, the tween keeps running with speed 0, and
        // the mover is left at 99 and not set onto the edge at 100.
        TweenInfo fall = Untimed(band.mover.get(), TweenType::AccelerationY, {900}, {900}, {100, 4, 0});
        EXPECT_EQ(band.scene.tweens().applyTween(fall, 0, 100), CTweenMgr::running);
        EXPECT_FLOAT_EQ(fall.extra_data[0], 0);
        EXPECT_FLOAT_EQ(band.Y(), 99);
    }
    {
        SCOPED_TRACE("a jump with end sign +1 ends on landing");
        BandScene band(50);
        // The jump starts upward at -100 and is pulled back by 900, so it rises 100² / 1800, about
        // 5.6 px, before it falls onto the band. The second extra value is the end sign: +1 ends
        // the tween when motion toward +y is blocked.
        TweenInfo jump = Untimed(band.mover.get(), TweenType::Jump, {-100, 900}, {0, 0}, {-100, 1, 0});
        EXPECT_LT(band.Run(jump, 16, 300), 300);
        EXPECT_FLOAT_EQ(band.Y(), 100);
    }
    {
        SCOPED_TRACE("a jump with stop sign -1 hits the band from below and falls back");
        BandScene band(130);
        // Without the band the jump would rise 300² / 1800 = 50 px, from 130 up to 80. The third
        // extra value, -1, takes away the speed when the upward motion is blocked, but the tween
        // goes on, so the mover falls again past its start.
        TweenInfo jump = Untimed(band.mover.get(), TweenType::Jump, {-300, 900}, {0, 0}, {-300, 0, -1});
        float highest = band.Y();
        bool stopped = false;
        for (int i = 0; i < 40; ++i) {
            band.scene.tweens().applyTween(jump, 0, 16);
            highest = std::min(highest, band.Y());
            // The speed is 0 only for a moment before the acceleration builds it up again, so it
            // has to be looked at after each step.
            stopped = stopped || jump.extra_data[0] == 0.0f;
        }
        EXPECT_TRUE(stopped);
        EXPECT_FLOAT_EQ(highest, 110);
        EXPECT_GT(band.Y(), 130);
    }
    {
        SCOPED_TRACE("a MoveY tween into the band is stopped and ended");
        BandScene band(0);
        TweenInfo move = TweenScene::Make(band.mover.get(), TweenType::MoveY, {0}, {200}, 1000);
        EXPECT_LT(band.Run(move, 16, 100), 100);
        EXPECT_FLOAT_EQ(band.Y(), 100);
    }
    {
        SCOPED_TRACE("a MoveX tween inside the band goes on: the side lies on another axis");
        // At y 102 the band answers side 3, which has nothing to do with a motion along x. The
        // mover must neither stop nor be lifted to 100. After 62 * 16 = 992 ms it stands near 300
        // * 0.992 = 297.6.
        BandScene band(102);
        TweenInfo move = TweenScene::Make(band.mover.get(), TweenType::MoveX, {0}, {300}, 1000);
        EXPECT_EQ(band.Run(move, 16, 62), 62);
        EXPECT_GT(band.mover->Get<CTransform>().GetCreateOriginPos().x(), 290);
        EXPECT_FLOAT_EQ(band.Y(), 102);
    }
}

TEST(TweenMoveAppliers, OnlyTheFirstRunningBlockingColliderRectangleChildIsAsked)
{
    struct Case {
        const char* what;
        NType type;
        bool prevent;
        bool running;
    };
    const Case skipped[] = {
        {"not a collider rectangle", NType::cg, true, true},
        {"no prevent_entry", NType::collider_rect, false, true},
        {"not running", NType::collider_rect, true, false},
    };
    for (const Case& c : skipped) {
        SCOPED_TRACE(c.what);
        // The scene's own child would qualify and come first, so it is handed to another object to
        // let the child under test stand at the front.
        BandScene band(0);
        // The qualifying child goes last; the skipped one stands before it.
        TweenScene::Attach(*band.scene.AddObj(L"spare"), band.mover->Get<CNode>().GetChildren().front());
        auto child = band.AddChild(L"other", c.type, c.prevent);
        if (!c.running)
            child->setRunState(NRunState::terminated);
        band.AddChild(L"second", NType::collider_rect, true);
        TweenInfo fall = Untimed(band.mover.get(), TweenType::SpeedY, {200}, {200}, {0});
        band.Run(fall, 16, 200);
        EXPECT_FLOAT_EQ(band.Y(), 100);
        // The stop at 100 already shows that some child was asked. This makes sure it was the
        // qualifying one each time and never the skipped one.
        for (const std::wstring& name : band.colliders->asked)
            EXPECT_EQ(name, L"second");
    }
    {
        SCOPED_TRACE("two qualifying children: the first is asked");
        BandScene band(0);
        band.AddChild(L"second", NType::collider_rect, true);
        TweenInfo fall = Untimed(band.mover.get(), TweenType::SpeedY, {200}, {200}, {0});
        band.Run(fall, 16, 200);
        // Without any query the loop below would have nothing to compare and would pass for the
        // wrong reason.
        ASSERT_FALSE(band.colliders->asked.empty());
        for (const std::wstring& name : band.colliders->asked)
            EXPECT_EQ(name, L"feet");
    }
    {
        SCOPED_TRACE("the least real collision service blocks nothing");
        TweenScene scene;
        CColliderMgr::Create();
        auto mover = scene.AddObj(L"mover");
        auto child = scene.Add<BlockerChild>(L"feet");
        child->GetState().GetComponent<CCollider>().prevent_entry = true;
        TweenScene::Attach(*mover, child);
        TweenInfo move = TweenScene::Make(mover.get(), TweenType::MoveX, {0}, {300}, 1000);
        // The position follows from the passed time and not from the 16 ms of the step: 300 px in
        // 1000 ms give 0.3 px per ms, so 75, 150 and 300. The applier still answers running at
        // 1000 ms, since the end of the time is the concern of execTween.
        for (double t : {250.0, 500.0, 1000.0}) {
            EXPECT_EQ(scene.tweens().applyTween(move, t, 16), CTweenMgr::running);
            EXPECT_FLOAT_EQ(mover->Get<CTransform>().GetCreateOriginPos().x(), static_cast<float>(t * 0.3));
        }
        CColliderMgr::Destroy();
    }
}

// Cells of 32 x 32 px.
class GridPathfinder : public CPathfinderMgr {
public:
    // Gives the centre of the cell: column 2 is at 2 * 32 + 16 = 80 and column 3 at 112. Each tile
    // has a pixel position here, so the result is never empty.
    std::optional<CoreMath::Vector2i> TileToPixel(int32_t column, int32_t row) override
    {
        return CoreMath::Vector2i{column * 32 + 16, row * 32 + 16};
    }
    CoreMath::Vector2i GetCellSize() const override { return {32, 32}; }
};

class sWalker : public NState_Abstract {
public:
    sWalker()
    {
        AddComponent<CTransform>();
        AddComponent<CTileConfiguration>();
        // Together with the tile configuration, which holds the route and the offset, this gives
        // the walker what a tile move works on.
        AddComponent<CTweenCtrl>();
    }
};

class Walker : public StateObj<sWalker> {
public:
    explicit Walker(const std::wstring& name) : StateObj<sWalker>(NType::cg, name) {}
};

TEST(TweenMoveAppliers, ATileMoveTakesTheNextRouteCellWithinAQuarterCellOfItsCentre)
{
    TweenScene scene;
    CPathfinderMgr::CreateDerived<GridPathfinder>();
    auto walker = scene.Add<Walker>(L"walker");
    sWalker& record = walker->GetState();
    record.GetComponent<CTransform>().SetBoundsCentered(32, 32);
    record.GetComponent<CTransform>().SetXY(0, 0);
    CTileConfiguration& tiles = record.GetComponent<CTileConfiguration>();
    // The object's centre, less its offset from the tile centre, meets the cell's centre (x 80).
    for (const int offset : {0, 12}) {
        SCOPED_TRACE(offset);
        record.GetComponent<CTransform>().SetXY(0, 0);
        tiles._offset_from_tile_center = {offset, 0};
        // The move covers 160 px in 1000 ms, or 1.6 px for each step of 10 ms, so it cannot miss
        // the zone of 8 px on either side of the cell centres at 80 and 112.
        tiles._destination_route = {{2, 0}, {3, 0}};
        TweenInfo move = TweenScene::Make(walker.get(), TweenType::TileMoveX, {0}, {160}, 1000);
        size_t before = tiles._destination_route.size();
        bool tookFirst = false;
        for (double t = 10; t <= 1000; t += 10) {
            EXPECT_EQ(scene.tweens().applyTween(move, t, 10), CTweenMgr::running);
            const float centre = record.GetComponent<CTransform>().GetLocalCenterXYR().x() - static_cast<float>(offset);
            const size_t now = tiles._destination_route.size();
            // At most one cell may leave the route in a step, or the walker would skip a tile.
            EXPECT_LE(before - now, 1u);
            if (!tookFirst && now == 1) {
                tookFirst = true;
                // A quarter of a 32 px cell is 8 px. The first cell must be taken inside that
                // distance, and the branch below checks that no step inside it has gone by without
                // taking the cell.
                EXPECT_LT(std::abs(centre - 80.0f), 8.0f) << centre;
                EXPECT_EQ(tiles.GetCurrentTile(), CoreMath::Vector2i(2, 0));
            } else if (!tookFirst) {
                EXPECT_GE(std::abs(centre - 80.0f), 8.0f) << centre;
            }
            before = now;
        }
        EXPECT_TRUE(tookFirst);
        EXPECT_TRUE(tiles._destination_route.empty());
        EXPECT_EQ(tiles.GetCurrentTile(), CoreMath::Vector2i(3, 0));
    }
    // The walker is used again below, so its offset is cleared, and the grid is destroyed to make
    // room for a service without tiles.
    tiles._offset_from_tile_center = {0, 0};
    CPathfinderMgr::Destroy();

    {
        SCOPED_TRACE("without a walk area the route stays and the object still moves");
        CPathfinderMgr::Create();
        tiles._destination_route = {{2, 0}};
        record.GetComponent<CTransform>().SetXY(0, 0);
        TweenInfo again = TweenScene::Make(walker.get(), TweenType::TileMoveX, {0}, {64}, 1000);
        // When the cell cannot be turned into pixels, the route is left as it is. The move does
        // not depend on it and still reaches its end value of 64.
        EXPECT_EQ(scene.tweens().applyTween(again, 1000, 10), CTweenMgr::running);
        EXPECT_FLOAT_EQ(record.GetComponent<CTransform>().getZavPositionTLXY().x(), 64);
        EXPECT_EQ(tiles._destination_route.size(), 1u);
        CPathfinderMgr::Destroy();
    }
    {
        SCOPED_TRACE("empty value lists end the tween after a failed check");
        Testing::CheckCapture checks;
        // With empty lists there is no start or end to interpolate, so the applier ends the tween
        // before it reads any value.
        TweenInfo empty = TweenScene::Make(walker.get(), TweenType::TileMoveY, {}, {}, 1000);
        EXPECT_EQ(scene.tweens().applyTween(empty, 10, 10), CTweenMgr::finished);
        EXPECT_EQ(checks.Checks(), 1);
    }
}

TEST(TweenMoveAppliers, AMoveOfTheCursorWarpsTheSystemPointerInGameplayOnly)
{
    Testing::PointerHost host;
    host.WriteImage("cur.png", 16, 16, {255, 0, 255, 255});
    ASSERT_TRUE(host.StartSized("// lines come from the test\n", {1280, 720}));
    // The window is larger than the 1280 x 720 of the game, so positions have to be scaled before
    // they reach the system pointer: 640 / 1280 * 1920 = 960 and 360 / 720 * 1200 = 600.
    host.Shell().windowSize = {1920, 1200};
    // The command is repeated while the host steps, until it reports success. The cursor has to be
    // there before it can be moved.
    ASSERT_TRUE(host.StepUntil([&] { return host.Run(L"mouseCursor cur.png") == CommandResult::success; }));
    ASSERT_EQ(host.Run(L"move vn_mousecursor 640 360 500 a1"), CommandResult::success) << host.Log();
    const size_t start = host.Shell().warps.size();
    // 40 steps of 16 ms are 640 ms, more than the 500 ms of the move. About 31 of them fall within
    // the move, so 20 warps are a lower limit with room to spare.
    host.Steps(40, 16);
    EXPECT_GE(host.Shell().warps.size(), start + 20);
    ASSERT_FALSE(host.Shell().warps.empty());
    EXPECT_EQ(host.Shell().warps.back(), CoreMath::Vector2i(960, 600));

    // Outside gameplay the same kind of move still succeeds as a command, but the system pointer
    // is left to the user and the number of warps must not grow.
    host.Core().gameplaymode = false;
    ASSERT_EQ(host.Run(L"move vn_mousecursor 100 100 500 a1"), CommandResult::success) << host.Log();
    const size_t editor = host.Shell().warps.size();
    host.Steps(40, 16);
    EXPECT_EQ(host.Shell().warps.size(), editor);
}

}  // namespace
}  // namespace zav
