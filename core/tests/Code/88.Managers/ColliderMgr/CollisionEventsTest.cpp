// Collision detection and events in play mode: the contacts found, the states they settle into,
// the commands queued and run for them, face checks on tiles, and the per-frame steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Location.h"
#include "CollisionHost.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::CollisionHost;
using Type = CColliderMgr::CollisionType;
using Result = CColliderMgr::CollisionResult;

// The result of the pair's state, or none when it has no state.
std::optional<Result> StateOf(CColliderMgr& mgr, const std::wstring& low, const std::wstring& high)
{
    // States are held in two levels, by first name and then by second. Only the given order is
    // looked up, so swapped names read as no state. No state differs from a state of no_collision,
    // which a pair passes through before it is dropped.
    const auto& states = mgr.GetCollisionStates();
    const auto outer = states.find(low);
    if (outer == states.end())
        return std::nullopt;
    const auto inner = outer->second.find(high);
    if (inner == outer->second.end())
        return std::nullopt;
    return inner->second.result;
}

int QueuedCollisions(const std::wstring& id)
{
    // Counts entries in the core's own event queue, where the id is built from both names and the
    // check type. The host's list of queued lines is a separate record and can be longer, as the
    // face checks below show.
    int count = 0;
    for (const auto& entry : CoreMgr::GetInstance().get_eventFunctionQueue())
        count += entry.function.kind == EventFunctionKind::collision && entry.function.id == id ? 1 : 0;
    return count;
}

TEST(CollisionEvents, AStartQueuesOneCommandThatRunsAsALineOfTheScript)
{
    CollisionHost host;
    CColliderMgr& mgr = host.mgr();
    auto a = host.Rect(L"A", L"a", 0, 0, 10, 10);
    auto b = host.Rect(L"B", L"b", 40, 0, 10, 10);
    // At 40 apart the rectangles span -5 to 5 and 35 to 45, so the first frame finds nothing.
    // Moved to 10, B begins at 5 and shares an edge with A, which is already a contact.
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_start, L"datavar who = {}", L""));
    host.Frame();
    EXPECT_TRUE(host.colliders->queued.empty());

    CollisionHost::MoveTo(*b, 10, 0);
    host.Frame();
    EXPECT_EQ(QueuedCollisions(L"collision. 'A' 'B'. type: '1'"), 1);
    ASSERT_EQ(host.colliders->queued.size(), 1u);
    // The placeholder is filled with the object's name in quotes, so the finished line is a valid
    // script assignment and the variable ends up holding plain A.
    EXPECT_EQ(host.colliders->queued[0].line, L"datavar who = \"A\"");
    host.Steps(3);
    EXPECT_EQ(host.VarText(L"who"), "A");
    // The objects still touch during the three steps, but a start belongs to the first frame of a
    // contact only, so no second line is queued.
    EXPECT_EQ(host.colliders->queued.size(), 1u);
}

TEST(CollisionEvents, ContinueRunsOnlyWithAFixedUpdateAndExitAgesAway)
{
    CollisionHost host;
    CColliderMgr& mgr = host.mgr();
    auto a = host.Rect(L"A", L"a", 0, 0, 10, 10);
    auto b = host.Rect(L"B", L"b", 10, 0, 10, 10);
    // Three checks on one pair live side by side because their types differ. Each one answers to
    // its own phase of the contact.
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_continue, L"cont", L""));
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_exit, L"exit", L""));
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_start, L"start", L""));

    // Through the core's own frames: a continue only in steps with a fixed update.
    int with_fixed = 0;
    int without_fixed = 0;
    // Whether a step held a fixed update is read from the core's counter before and after it. Only
    // the lines added during that step are searched, from the queue size noted beforehand.
    for (int step = 0; step < 25; ++step) {
        const int32_t fixed_before = CoreHelper::CoreVars().fixed_update_count;
        const size_t queued_before = host.colliders->queued.size();
        host.Step();
        const bool fixed = CoreHelper::CoreVars().fixed_update_count != fixed_before;
        int conts = 0;
        for (size_t i = queued_before; i < host.colliders->queued.size(); ++i)
            conts += host.colliders->queued[i].line == L"cont" ? 1 : 0;
        // In the first step the contact is new and counts as a start, so there is no continue to
        // expect yet.
        if (step == 0)
            continue;
        EXPECT_EQ(conts, fixed ? 1 : 0) << step;
        (fixed ? with_fixed : without_fixed)++;
    }
    // Without both kinds of step in the run, the loop would have proved only half of the rule.
    EXPECT_GT(with_fixed, 0);
    EXPECT_GT(without_fixed, 0);

    host.colliders->queued.clear();
    // Parting takes three frames to settle: the state is exit in the first, no_collision in the
    // second, and in the third it is erased. The exit command is queued in the first of them only.
    CollisionHost::MoveTo(*b, 40, 0);
    host.Frame();
    EXPECT_EQ(StateOf(mgr, L"A", L"B"), Result::collision_exit);
    EXPECT_EQ(host.Lines(), std::vector<std::wstring>{L"exit"});
    host.Frame();
    EXPECT_EQ(StateOf(mgr, L"A", L"B"), Result::no_collision);
    host.Frame();
    EXPECT_EQ(StateOf(mgr, L"A", L"B"), std::nullopt);

    // Touching again right after an exit is a start.
    CollisionHost::MoveTo(*b, 10, 0);
    host.Frame();
    CollisionHost::MoveTo(*b, 40, 0);
    host.Frame();
    CollisionHost::MoveTo(*b, 10, 0);
    host.Frame();
    EXPECT_EQ(StateOf(mgr, L"A", L"B"), Result::collision_start);
    EXPECT_EQ(host.Lines(), (std::vector<std::wstring>{L"exit", L"start", L"exit", L"start"}));
}

// A contact list as (first, second) names.
std::vector<std::pair<std::wstring, std::wstring>> Names(const std::vector<CColliderMgr::CollidedPair>& pairs)
{
    std::vector<std::pair<std::wstring, std::wstring>> names;
    for (const auto& pair : pairs)
        names.emplace_back(pair.lhs_name, pair.rhs_name);
    return names;
}

// A sprite kind that holds a collider: never collected.
class sColliderSprite : public NState_Abstract {
public:
    // The sprite has a transform and a collider of its own, so when it is left out the reason
    // cannot be that these are lacking.
    sColliderSprite()
    {
        AddComponent<CTransform>();
        AddComponent<CCollider>();
    }
};
class ColliderSprite : public StateObj<sColliderSprite> {
public:
    explicit ColliderSprite(const std::wstring& name) : StateObj<sColliderSprite>(NType::cg, name) {}
};

TEST(CollisionEvents, DetectionJudgesEachShapeByItsOwnTest)
{
    // Each row builds a scene and lists the contacts expected from it, with the names in the order
    // in which the manager reports them.
    struct Row {
        const char* what;
        std::function<void(CollisionHost&)> make;
        std::vector<std::pair<std::wstring, std::wstring>> contacts;
    };
    const std::vector<Row> rows = {
        {"rectangles sharing an edge", [](CollisionHost& h) {
             // P spans 0 to 10 across and Q 10 to 20, so they meet at 10 with no width in common.
             // Both span 6 to 14 down, which gives the overlap of (0, 8, 0) checked after the
             // loop.
             h.Rect(L"P", L"a", 5, 10, 10, 8);
             h.Rect(L"Q", L"b", 15, 10, 10, 8);
         }, {{L"P", L"Q"}}},
        {"rectangles ignore z", [](CollisionHost& h) {
             h.Rect(L"P", L"a", 5, 10, 10, 8, 0);
             h.Rect(L"Q", L"b", 15, 10, 10, 8, 7);
         }, {{L"P", L"Q"}}},
        {"rectangles one apart", [](CollisionHost& h) {
             // Q now begins at 11, which leaves a gap of 1 and no contact.
             h.Rect(L"P", L"a", 5, 10, 10, 8);
             h.Rect(L"Q", L"b", 16, 10, 10, 8);
         }, {}},
        {"spheres the sum of their radii apart", [](CollisionHost& h) {
             // The centres are 3 and 4 apart, a distance of 5, which equals 3 + 2. As with
             // rectangles, just touching counts.
             h.Sphere(L"P", L"a", 0, 0, 3);
             h.Sphere(L"Q", L"b", 3, 4, 2);
         }, {{L"P", L"Q"}}},
        {"spheres one layer apart in z", [](CollisionHost& h) {
             // For spheres z works as a layer and not as a distance: one layer apart still
             // touches, while two apart does not, although radii of 50 would reach far beyond
             // that.
             h.Sphere(L"P", L"a", 0, 0, 50, 0);
             h.Sphere(L"Q", L"b", 0, 0, 50, 1);
         }, {{L"P", L"Q"}}},
        {"spheres two layers apart in z", [](CollisionHost& h) {
             h.Sphere(L"P", L"a", 0, 0, 50, 0);
             h.Sphere(L"Q", L"b", 0, 0, 50, 2);
         }, {}},
        {"one group", [](CollisionHost& h) {
             h.Rect(L"P", L"a", 0, 0, 10, 10);
             h.Rect(L"Q", L"a", 0, 0, 10, 10);
         }, {}},
        {"a rectangle and a sphere", [](CollisionHost& h) {
             // The shapes overlap fully, but a pair of different shapes is not judged at all.
             h.Rect(L"P", L"a", 0, 0, 10, 10);
             h.Sphere(L"Q", L"b", 0, 0, 10);
         }, {}},
        {"two screen spaces", [](CollisionHost& h) {
             // Both rectangles lie on the same spot. Only the screen space name differs, and that
             // alone keeps them apart.
             h.Rect(L"P", L"a", 0, 0, 10, 10);
             auto q = h.Rect(L"Q", L"b", 0, 0, 10, 10);
             q->GetState().GetComponent<CLocation>().screenspace_name = L"elsewhere";
         }, {}},
        {"tiles on one cell", [](CollisionHost& h) {
             // Q stands on the same cell as P. R is one row further and does not touch, since
             // tiles are compared by cell.
             h.Tile(L"P", L"a", 3, 3);
             h.Tile(L"Q", L"b", 3, 3);
             h.Tile(L"R", L"b", 3, 4);
         }, {{L"P", L"Q"}}},
        {"a sprite with a collider and an inactive collider", [](CollisionHost& h) {
             // Both partners lie right on top of P and belong to the other group. One is left out
             // for the kind of object it is, the other because its collider is inactive.
             h.Rect(L"P", L"a", 0, 0, 10, 10);
             auto sprite = std::make_shared<ColliderSprite>(L"S");
             sprite->GetState().GetComponent<CCollider>().group_id = h.Group(L"b");
             sprite->GetState().GetComponent<CCollider>().size = {10, 10};
             ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(sprite));
             auto q = h.Rect(L"Q", L"b", 0, 0, 10, 10);
             q->GetState().GetComponent<CCollider>().active = false;
         }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh host for each row keeps objects and states of one scene out of the next. The
        // check is needed even though its command is not looked at, because without any check no
        // contacts are detected.
        CollisionHost scene;
        ASSERT_TRUE(scene.mgr().AddCollisionCheck(L"a", L"b", Type::collision_start, L"x", L""));
        row.make(scene);
        scene.Frame();
        EXPECT_EQ(Names(scene.mgr().get_collided_pairs_cur_frame()), row.contacts);
        if (std::string(row.what) == "rectangles sharing an edge") {
            ASSERT_EQ(scene.mgr().get_collided_pairs_cur_frame().size(), 1u);
            EXPECT_EQ(scene.mgr().get_collided_pairs_cur_frame()[0].overlap, CoreMath::Vector3f(0, 8, 0));
        }
    }
}

TEST(CollisionEvents, CommandsAreFormattedWithNamesAndPositionsAndGuardedByTheirCondition)
{
    // A check is given as first group, second group, command and condition. The logged text stays
    // null in rows that expect no message.
    struct Row {
        const char* what;
        std::vector<std::tuple<const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*>> checks;
        std::vector<std::wstring> lines;
        const char* logged;
    };
    // Names and positions follow the check's own order, so the b-a check prints B first. {2} and
    // {3} are the position of the first object, here 12 and 30.5. A command that cannot be
    // formatted is queued as written and logged once. The condition must expand to exactly "true";
    // "True" blocks the command.
    const std::vector<Row> rows = {
        {"both orders", {{L"a", L"b", L"hit {} {}", L""}, {L"b", L"a", L"hit {} {}", L""}},
         {L"hit \"A\" \"B\"", L"hit \"B\" \"A\""}, nullptr},
        {"positions", {{L"a", L"b", L"at {2} {3}", L""}}, {L"at 12 30.5"}, nullptr},
        {"index beyond the arguments", {{L"a", L"b", L"{11}", L""}}, {L"{11}"}, "could not format: '{11}'"},
        {"a huge width", {{L"a", L"b", L"say {:999999999}", L""}}, {L"say {:999999999}"},
         "could not format: 'say {:999999999}'"},
        {"a condition that expands to True", {{L"a", L"b", L"go", L"True"}}, {}, nullptr},
        {"a condition that expands to true", {{L"a", L"b", L"go", L"true"}}, {L"go"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CollisionHost host;
        for (const auto& [lhs, rhs, command, condition] : row.checks)
            ASSERT_TRUE(host.mgr().AddCollisionCheck(lhs, rhs, Type::collision_start, command, condition));
        host.Rect(L"A", L"a", 12, 30.5f, 10, 10);
        host.Rect(L"B", L"b", 15, 30, 10, 10);
        // Registering the checks and making the objects may log too, so the log is emptied just
        // before the frame that is measured.
        host.ClearLog();
        host.Frame();
        EXPECT_EQ(host.Lines(), row.lines);
        if (row.logged) {
            EXPECT_EQ(host.LogCount(row.logged), 1) << host.Log();
        }
    }
}

TEST(CollisionEvents, FaceChecksFireForATileBesideAndFacingTheFirst)
{
    // The directions belong to the check, and the column, row and facing to the second tile. The
    // first tile stays at (5, 5) in every row.
    struct Row {
        std::unordered_set<int32_t> directions;
        int b_column;
        int b_row;
        int32_t facing;
        bool fires;
    };
    // Direction 1 wants the second tile at the left, 2 at the right, 3 above and 4 below, and that
    // tile must face the first. The tile at (4, 5) facing right fires for 1 but not for 2. In the
    // last row all directions are allowed, but a tile two rows away is not beside the first.
    const Row rows[] = {
        {{1}, 4, 5, CTileConfiguration::right, true},  {{1}, 4, 5, CTileConfiguration::left, false},
        {{2}, 4, 5, CTileConfiguration::right, false}, {{2}, 6, 5, CTileConfiguration::left, true},
        {{3}, 5, 4, CTileConfiguration::down, true},   {{4}, 5, 6, CTileConfiguration::up, true},
        {{1, 2, 3, 4}, 5, 7, CTileConfiguration::up, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.b_column << "," << row.b_row << " facing " << row.facing);
        CollisionHost host;
        ASSERT_TRUE(host.mgr().AddFaceCollisionCheck(L"a", L"b", L"face {0} {1} {2} {3} {5}", L"", row.directions));
        host.Tile(L"A", L"a", 5, 5);
        host.Tile(L"B", L"b", row.b_column, row.b_row, row.facing);
        host.Frame(true);
        std::vector<std::wstring> expected;
        if (row.fires) {
            // {2} and {3} are the first tile's column and row, and {5} is the second tile's
            // column.
            const std::wstring line = L"face \"A\" \"B\" 5 5 " + std::to_wstring(row.b_column);
            // Once from the collection and once from the fixed step; the queue keeps one.
            expected = {line, line};
        }
        EXPECT_EQ(host.Lines(), expected);
        if (row.fires) {
            // The two requests carry the same id, which is how the core's queue can recognise the
            // repeat, so the command would run once.
            EXPECT_EQ(QueuedCollisions(L"collision. 'A' 'B'. type: '3'"), 1);
        }
    }
}

TEST(CollisionEvents, NothingIsDetectedWithoutPhysicsPlayModeOrChecks)
{
    struct Row {
        const char* what;
        bool physics;
        bool play;
        bool check;
    };
    // Each row switches off one of the three conditions and leaves the other two on, so each is
    // shown to be enough by itself to stop detection.
    for (const Row& row : {Row{"physics off", false, true, true}, Row{"editor", true, false, true},
                           Row{"no check", true, true, false}}) {
        SCOPED_TRACE(row.what);
        CollisionHost host;
        if (row.check) {
            ASSERT_TRUE(host.mgr().AddCollisionCheck(L"a", L"b", Type::collision_start, L"go", L""));
        }
        // The two rectangles overlap by 5, from 0 to 5, so they would be a contact if nothing held
        // detection back.
        host.Rect(L"A", L"a", 0, 0, 10, 10);
        host.Rect(L"B", L"b", 5, 0, 10, 10);
        host.Sys().run_physics.setCurVal(row.physics);
        host.Core().gameplaymode = row.play;
        // The frame is run with its fixed step as well, because commands can be queued from there
        // too.
        host.Frame(true);
        EXPECT_TRUE(host.mgr().get_collided_pairs_cur_frame().empty());
        EXPECT_TRUE(host.mgr().GetCollisionStates().empty());
        EXPECT_TRUE(host.colliders->queued.empty());
    }
}

TEST(CollisionEvents, AColliderThatCannotBeJudgedIsLeftOutAndReportedOnce)
{
    CollisionHost host;
    ASSERT_TRUE(host.mgr().AddCollisionCheck(L"a", L"b", Type::collision_start, L"go {} {}", L""));
    auto bad = host.Tile(L"T", L"a", 1, 1);
    // U stands on the same cell as T and in the other group, so T would be in contact with it if
    // it could be judged.
    host.Tile(L"U", L"b", 1, 1);
    host.Rect(L"A", L"a", 0, 0, 10, 10);
    host.Rect(L"B", L"b", 5, 0, 10, 10);
    // As a save with an accept type of 0 restores it.
    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    CCollider& collider = bad->GetState().GetComponent<CCollider>();
    collider.accept_collision_type = JudgeCollisionType::none;
    collider.SaveToData(components);
    // The collider that came through the save replaces the original one on the object, so the
    // frames work with what a load really gives.
    bad->GetState().EmplaceComponent(CCollider::CreateFromData(components.child("CCollider")));

    Testing::CheckCapture capture;
    for (int frame = 0; frame < 10; ++frame)
        host.Frame();
    // Ten frames meet the same unusable collider, yet only one check fails. The other colliders
    // are judged as usual: A and B produce their start, once, however long they stay together.
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(host.Lines(), std::vector<std::wstring>{L"go \"A\" \"B\""});
}

TEST(CollisionEvents, TheCollectionTakesRunningCollidersNearTheFilterObject)
{
    CollisionHost host;
    CColliderMgr& mgr = host.mgr();
    host.Rect(L"F", L"f", 100, 100, 1, 1);
    // From F, the first is 6 and 8 away, so 36 + 64 = 100, and the second 6 and 9 away, so 36 + 81
    // = 117. With a limit of 100 only the first passes, so the limit itself is included. Their z
    // values of 5 and -5 play no part.
    host.Rect(L"near", L"g", 106, 108, 1, 1, 5);
    host.Rect(L"far", L"g", 106, 109, 1, 1, -5);
    auto off = host.Rect(L"off", L"g", 100, 100, 1, 1);
    // This one and the next stand right at F, so distance cannot be what leaves them out: one has
    // an inactive collider, the other has ended its run.
    off->GetState().GetComponent<CCollider>().active = false;
    auto ended = host.Rect(L"ended", L"g", 100, 100, 1, 1);
    ended->setRunState(NRunState::terminated_gameplay);
    auto sprite = std::make_shared<ColliderSprite>(L"sprite");
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(sprite));
    host.Tile(L"tile", L"g", 0, 0);
    const auto collected = [&] {
        std::vector<std::wstring> names;
        for (const auto& obj : mgr.get_collider_objs_cur_frame())
            names.push_back(obj->getName());
        // The names are sorted so that the comparison does not depend on the order of collection.
        std::sort(names.begin(), names.end());
        return names;
    };

    host.Frame();
    EXPECT_EQ(collected(), (std::vector<std::wstring>{L"F", L"far", L"near", L"tile"}));
    // The limit is a squared distance, so 100 means 10 units. F passes its own filter at distance
    // 0.
    host.Sys().collision_filter_from_obj.setCurVal({L"F", 100, false});
    host.Frame();
    EXPECT_EQ(collected(), (std::vector<std::wstring>{L"F", L"near"}));
    // A filter object that does not exist must not empty the collection. All running colliders are
    // taken again, and the setting itself is reset, so later frames run unfiltered too.
    host.Sys().collision_filter_from_obj.setCurVal({L"missing", 100, false});
    host.Frame();
    EXPECT_EQ(collected(), (std::vector<std::wstring>{L"F", L"far", L"near", L"tile"}));
    EXPECT_EQ(host.Sys().collision_filter_from_obj.getCurVal().name, L"");
    EXPECT_EQ(host.Sys().collision_filter_from_obj.getCurVal().distance_squared, 0);
}

TEST(CollisionEvents, ACheckRegisteredAfterTheCollectionRunsFromTheFixedStep)
{
    CollisionHost host;
    CColliderMgr& mgr = host.mgr();
    // This check matches neither object. It is there because detection is skipped when no check
    // exists, and the contact of A and B has to be found before their own check is added.
    ASSERT_TRUE(mgr.AddCollisionCheck(L"c", L"d", Type::collision_start, L"other", L""));
    host.Rect(L"A", L"a", 0, 0, 10, 10);
    host.Rect(L"B", L"b", 5, 0, 10, 10);
    // The frame is driven by hand here, so that a check can be added between the collection and
    // the fixed step.
    mgr.BeginFrame();
    mgr.CollectColliders();
    EXPECT_TRUE(host.colliders->queued.empty());
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_start, L"late", L""));
    // The fixed step compares the checks with the contacts already collected, so the late one
    // still gets its start in the same frame. A second fixed step must not queue it again.
    mgr.UpdateAll();
    EXPECT_EQ(host.Lines(), std::vector<std::wstring>{L"late"});
    mgr.UpdateAll();
    EXPECT_EQ(host.Lines(), std::vector<std::wstring>{L"late"});
}

TEST(CollisionEvents, OutsidePlayModeEveryFrameStartEmptiesStatesAndContacts)
{
    CollisionHost host;
    CColliderMgr& mgr = host.mgr();
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_start, L"go", L""));
    auto mover = host.Rect(L"M", L"a", 0, 0, 10, 10);
    auto wall = host.Rect(L"W", L"b", 5, 0, 10, 10);
    // Makes W block entry, which the immovable check further down looks for when it is asked about
    // M.
    wall->GetState().GetComponent<CCollider>().prevent_entry = true;
    host.Frame();
    ASSERT_FALSE(mgr.GetCollisionStates().empty());
    host.Core().gameplaymode = false;
    for (int frame = 0; frame < 3; ++frame) {
        // The frame start must clear the contacts itself, as each pass adds one below. If it did
        // not, the size would grow to 2 and 3 over the passes instead of staying at 1.
        mgr.BeginFrame();
        EXPECT_TRUE(mgr.GetCollisionStates().empty());
        EXPECT_TRUE(mgr.get_collided_pairs_cur_frame().empty());
        // This call records its contact at once, even outside play mode and without a collection
        // in that frame.
        mgr.CheckImmovableCollision(L"M", mover->GetState().GetComponent<CCollider>(), L"");
        EXPECT_EQ(mgr.get_collided_pairs_cur_frame().size(), 1u);
    }
}

}  // namespace
}  // namespace zav
