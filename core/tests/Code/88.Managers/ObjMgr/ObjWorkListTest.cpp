// In play mode the passes visit only what has work, from the manager's work lists. For every scene
// below, the objects with work are visited in the order a walk of the whole tree visits them, once
// each also where a visit changes the tree, and a resting object is left out until something
// changes it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Code/80.Obj/System/Timer/NTimer.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjWorkList.h"
#include "Code/90.Utility/Check.h"
#include "SceneFixture.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::SceneFixture;

class sQuietProbe : public NState_Abstract {
public:
    sQuietProbe() { AddComponent<CTransform>(); }
};

// A kind with no step of its own; it counts the normal passes that reach it.
class QuietProbe : public StateObj<sQuietProbe> {
public:
    explicit QuietProbe(const std::wstring& name) : StateObj<sQuietProbe>(NType::cg, name) {}
    bool CanRest() const override { return true; }
    void Update(double ms) override
    {
        StateObj<sQuietProbe>::Update(ms);
        ++updates;
    }
    CTransform& Transform(NStateGetMethod method) { return GetState(method).GetComponent<CTransform>(); }

    int updates = 0;
};

// The normal pass's visits in their order, and a change to the tree made inside one of them.
struct Visits {
    std::vector<std::wstring> order;
    // Run once, inside the visit of the object of that name.
    std::wstring changer;
    std::function<void()> change;
};

// Work in the normal pass: notes its owner's name in the visit order.
class VisitRecorder : public CComponent {
public:
    explicit VisitRecorder(Visits* visits) : _visits(visits) {}
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<VisitRecorder>(*this); }
    void Update(double /*ms*/) override
    {
        if (!_container || !_container->GetOwnerObj())
            return;
        const std::wstring& name = _container->GetOwnerObj()->getName();
        _visits->order.push_back(name);
        if (_visits->change && name == _visits->changer)
            std::exchange(_visits->change, nullptr)();
    }

private:
    Visits* _visits;
};

using QuietObjects = std::map<std::wstring, std::shared_ptr<QuietProbe>>;

struct QuietWorld {
    SceneFixture& scene;
    QuietObjects objects;
    Visits visits;

    // Under the root, or under parent; a name starting with 'w' has work.
    QuietProbe& Add(const std::wstring& name, const std::wstring& parent = L"")
    {
        auto obj = std::make_shared<QuietProbe>(name);
        if (name.starts_with(L"w"))
            GiveWork(*obj);
        if (parent.empty())
            EXPECT_TRUE(scene.mgr().AddToEntities(obj));
        else
            EXPECT_TRUE(SceneFixture::Attach(*objects.at(parent), obj));
        return *(objects[name] = obj);
    }
    void GiveWork(QuietProbe& obj) { obj.GetState(NStateGetMethod::PUSH).AddComponent<VisitRecorder>(&visits); }
};

// One step of the frame loop: first, normal and last pass.
void StepAllPasses(SceneFixture& scene)
{
    CoreVariables& core = CoreHelper::CoreVars();
    ++core.core_update_frame_id;
    ++core.core_render_frame_id;
    scene.mgr().Update_First();
    scene.mgr().Update(16.0);
    scene.mgr().Update_Last();
}

// What a walk of the whole tree visits with work, in its order: running objects below running ones.
void WalkWithWork(NObj& obj, std::vector<std::wstring>& order)
{
    const CNode* node = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return;
    for (const auto& child : node->GetChildren()) {
        if (!child || child->GetRunState() != NRunState::running)
            continue;
        if (child->GetAbstractState(NStateGetMethod::GET).HasComponent<VisitRecorder>())
            order.push_back(child->getName());
        WalkWithWork(*child, order);
    }
}

struct WorkScene {
    const char* scene;
    std::function<void(QuietWorld&)> build;
    // Run after the scene has settled, just before the measured step.
    std::function<void(QuietWorld&)> change;
    // Run in the measured step, inside the visit of the object named by changer.
    const wchar_t* changer = nullptr;
    std::function<void(QuietWorld&)> during = nullptr;
};

void Move(QuietWorld& w, const wchar_t* child, const wchar_t* parent)
{
    SceneFixture::Attach(*w.objects.at(parent), w.objects.at(child));
}

const WorkScene kWorkScenes[] = {
    {"still and working side by side",
     [](QuietWorld& w) {
         for (const wchar_t* name : {L"q1", L"w1", L"q2", L"w2", L"q3"})
             w.Add(name);
     },
     nullptr},
    {"work below still parents and still objects below working ones",
     [](QuietWorld& w) {
         w.Add(L"p");
         w.Add(L"w1", L"p");
         w.Add(L"q", L"p");
         w.Add(L"w2", L"q");
         w.Add(L"w3");
         w.Add(L"q3", L"w3");
         w.Add(L"w4", L"q3");
         w.Add(L"w5");
     },
     nullptr},
    {"below an ended parent, and an ended worker",
     [](QuietWorld& w) {
         w.Add(L"p");
         w.Add(L"w1", L"p");
         w.Add(L"w2");
         w.Add(L"w3");
         w.objects.at(L"p")->Destroy();
         w.objects.at(L"w2")->Destroy();
     },
     nullptr},
    {"a still object that takes work, before others that have it",
     [](QuietWorld& w) {
         w.Add(L"a");
         w.Add(L"b", L"a");
         w.Add(L"w1");
     },
     [](QuietWorld& w) { w.GiveWork(*w.objects.at(L"b")); }},
    {"a worker moved below a still object earlier in the walk",
     [](QuietWorld& w) {
         w.Add(L"q");
         w.Add(L"w1");
         w.Add(L"w2");
     },
     [](QuietWorld& w) { SceneFixture::Attach(*w.objects.at(L"q"), w.objects.at(L"w2")); }},
    {"a worker made during the last step",
     [](QuietWorld& w) {
         w.Add(L"w1");
         w.Add(L"q");
     },
     [](QuietWorld& w) { w.Add(L"w2", L"q"); }},
    {"a worker that moves itself below a still object earlier in the walk, in its visit",
     [](QuietWorld& w) {
         w.Add(L"q");
         w.Add(L"w1");
         w.Add(L"w2");
     },
     nullptr, L"w2", [](QuietWorld& w) { Move(w, L"w2", L"q"); }},
    {"a worker that moves itself below a still object later in the walk, in its visit",
     [](QuietWorld& w) {
         w.Add(L"w1");
         w.Add(L"w2");
         w.Add(L"q");
     },
     nullptr, L"w1", [](QuietWorld& w) { Move(w, L"w1", L"q"); }},
    {"a worker that moves itself below a still object over a visited worker, in its visit",
     [](QuietWorld& w) {
         w.Add(L"q");
         w.Add(L"w0", L"q");
         w.Add(L"w1");
         w.Add(L"w2");
     },
     nullptr, L"w1", [](QuietWorld& w) { Move(w, L"w1", L"q"); }},
    {"a worker that changes its still parent, in its visit",
     [](QuietWorld& w) {
         w.Add(L"p");
         w.Add(L"w1", L"p");
         w.Add(L"q", L"p");
         w.Add(L"w2", L"p");
         w.Add(L"w3");
     },
     nullptr, L"w1", [](QuietWorld& w) { w.objects.at(L"p")->Transform(NStateGetMethod::PUSH).SetXY(5, 5); }},
};

// One row's measured step, with the work lists or with a walk of the whole tree.
struct MeasuredStep {
    std::vector<std::wstring> visits;
    // What a walk of the tree as it stands afterwards visits with work.
    std::vector<std::wstring> walked;
    long failedChecks = 0;
    bool listsInUse = false;
};

MeasuredStep MeasureStep(const WorkScene& row, bool walkAll)
{
    SceneFixture scene;
    scene.lines.SetGameplayMode(true);
    QuietWorld world{scene, {}, {}};
    row.build(world);
    for (int i = 0; i < 4; ++i)
        StepAllPasses(scene);
    if (row.change)
        row.change(world);
    world.visits.order.clear();
    if (row.during) {
        world.visits.changer = row.changer;
        world.visits.change = [&] { row.during(world); };
    }
    if (walkAll)
        ObjWorkList::WalkAllNextStep();
    const long checksBefore = FailedCheckCounts::Total();
    StepAllPasses(scene);
    MeasuredStep measured;
    measured.failedChecks = FailedCheckCounts::Total() - checksBefore;
    measured.listsInUse = ObjWorkList::InUse();
    measured.visits = world.visits.order;
    WalkWithWork(scene.root(), measured.walked);
    EXPECT_FALSE(world.visits.change) << "the change was not made";
    return measured;
}

TEST(ObjWorkList, ObjectsWithWorkAreVisitedInWalkOrder)
{
    for (const WorkScene& row : kWorkScenes) {
        SCOPED_TRACE(row.scene);
        const MeasuredStep lists = MeasureStep(row, false);
        const MeasuredStep walk = MeasureStep(row, true);
        EXPECT_TRUE(lists.listsInUse);
        EXPECT_FALSE(walk.listsInUse);
        // A change inside a visit goes on after the visited object: nothing is visited twice, nothing
        // the walk visits is left out.
        EXPECT_EQ(lists.visits, walk.visits);
        EXPECT_EQ(lists.failedChecks, 0);
        if (!row.during) {
            EXPECT_EQ(lists.visits, lists.walked);
        }
        EXPECT_FALSE(lists.visits.empty());
    }
}

// A still object leaves the passes once it settles, and comes back for a while when it is changed.
TEST(ObjWorkList, AStillObjectRestsUntilChanged)
{
    SceneFixture scene;
    scene.lines.SetGameplayMode(true);
    auto still = scene.Add<QuietProbe>(L"still");
    ASSERT_TRUE(still);
    for (int i = 0; i < 4; ++i)
        StepAllPasses(scene);
    const int settled = still->updates;
    StepAllPasses(scene);
    StepAllPasses(scene);
    EXPECT_EQ(still->updates, settled);

    still->Transform(NStateGetMethod::PUSH).SetXY(10, 20);
    StepAllPasses(scene);
    EXPECT_EQ(still->updates, settled + 1);
}

// A resting object's world place follows its parent, whether the parent was changed through its
// record for the line or in place.
TEST(ObjWorkList, ARestingChildFollowsItsParent)
{
    for (const NStateGetMethod method : {NStateGetMethod::PUSH, NStateGetMethod::GET}) {
        SCOPED_TRACE(method == NStateGetMethod::PUSH ? "through the line's record" : "in place");
        SceneFixture scene;
        scene.lines.SetGameplayMode(true);
        auto parent = scene.Add<QuietProbe>(L"parent");
        ASSERT_TRUE(parent);
        auto child = std::make_shared<QuietProbe>(L"child");
        ASSERT_TRUE(SceneFixture::Attach(*parent, child));
        for (int i = 0; i < 4; ++i)
            StepAllPasses(scene);
        const glm::vec4 parentBefore = parent->Transform(NStateGetMethod::GET).GetTransformWorldFresh()[3];
        const glm::vec4 childBefore = child->Transform(NStateGetMethod::GET).GetTransformWorld()[3];

        parent->Transform(method).SetXY(100, 50);
        StepAllPasses(scene);
        const glm::vec4 parentMoved =
            parent->Transform(NStateGetMethod::GET).GetTransformWorldFresh()[3] - parentBefore;
        const glm::vec4 childMoved = child->Transform(NStateGetMethod::GET).GetTransformWorld()[3] - childBefore;
        EXPECT_NE(parentMoved.x, 0.0f);
        EXPECT_FLOAT_EQ(childMoved.x, parentMoved.x);
        EXPECT_FLOAT_EQ(childMoved.y, parentMoved.y);
    }
}

// From a script: a timer inside a group whose line, every step, changes the group or moves the timer
// below a still object. The timer is visited once per step, the group's change is seen, and no pass
// reports a second visit.
TEST(ObjWorkList, ATimerWhoseLineChangesItsGroupIsVisitedOncePerStep)
{
    const struct {
        const char* what;
        const wchar_t* line;
    } rows[] = {
        {"the line moves the group", L"move2 group 1 0 | temp_globalvar ticks = ticks + 1"},
        {"the line moves the timer below a still object",
         L"parentChild still t | parentChild group t | temp_globalvar ticks = ticks + 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::ScriptHost host;
        ASSERT_TRUE(host.StartEmpty());
        const std::wstring timer = std::wstring(L"timer t onUpdate repeat \"") + row.line + L"\"";
        ASSERT_EQ(host.RunAll({L"temp_globalvar ticks = 0", L"empty group 0 0 0", L"empty still 0 0 0", timer,
                               L"parentChild group t"}),
                  CommandResult::success)
            << host.Log();
        const long checksBefore = FailedCheckCounts::Total();
        bool listsInUse = false;
        // Steps of the timer's period: its line runs in each.
        for (int step = 0; step < 20; ++step) {
            host.Step(sTimer::s_duration_on_update_ms);
            listsInUse = listsInUse || ObjWorkList::InUse();
        }
        EXPECT_TRUE(listsInUse);
        EXPECT_EQ(FailedCheckCounts::Total() - checksBefore, 0) << host.Log();
        EXPECT_EQ(host.VarText(L"ticks"), "20");
    }
}

// Outside play mode every pass walks the whole tree: a read there can cut a history back.
TEST(ObjWorkList, TheEditorWalksEverything)
{
    SceneFixture scene;
    auto still = scene.Add<QuietProbe>(L"still");
    ASSERT_TRUE(still);
    for (int i = 0; i < 4; ++i)
        StepAllPasses(scene);
    const int before = still->updates;
    StepAllPasses(scene);
    EXPECT_EQ(still->updates, before + 1);
}

}  // namespace
}  // namespace zav
