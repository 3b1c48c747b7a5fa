// The core's event-function queues: push rules, clears, the line filter outside play mode, the object
// check, clears that reach a batch already taken out, and the main queue giving way to the frame.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Support/ParserGame.h"

namespace zav {
namespace {

using Kind = EventFunctionKind;
using Mode = EventFunctionPushMode;
using Ran = std::vector<std::string>;
using PushFn = void (CoreMgr::*)(const EventFunction&, EventFunctionPushMode);

// Pairs a push method with the name shown in failure traces, so one test body can cover all three
// queues. The pointer needs an object at the call, as in (core().*queue.push)(function, mode).
struct QueueRef {
    const char* name;
    PushFn push;
};
// The order matters. Tests that fill all three queues before one step expect main's tags first,
// then immediate's, then lazy's, and the Case rows with from and to use these positions as indexes
// 0, 1 and 2.
const QueueRef kQueues[] = {{"main", &CoreMgr::PushEventFunction},
                            {"immediate", &CoreMgr::PushEventFunction_immediate},
                            {"lazy", &CoreMgr::PushEventFunction_lazy}};

// Lets the tables name a kind as data and still go through that kind's own factory. The id is
// ignored for anonymous and dialog, whose factories take none, and Kind::object gives the variant
// that checks for its object.
EventFunction Make(Kind kind, const std::wstring& id, EventFunction::Function function)
{
    switch (kind) {
    case Kind::anonymous: return EventFunction::Anonymous(std::move(function));
    case Kind::persistent: return EventFunction::Persistent(id, std::move(function));
    case Kind::backlog_jump: return EventFunction::BacklogJump(id, std::move(function));
    case Kind::dialog: return EventFunction::Dialog(std::move(function));
    case Kind::object: return EventFunction::Object(id, std::move(function));
    case Kind::reserved: return EventFunction::Reserved(std::wstring(id), std::move(function));
    case Kind::parse_event: return EventFunction::ParseEvent(id, std::move(function));
    case Kind::collision: return EventFunction::Collision(id, std::move(function));
    case Kind::key_trigger: return EventFunction::KeyTrigger(id, std::move(function));
    }
    // Each case above returns, so only a value without a case gets here; the return keeps the
    // function from ending without a result.
    return EventFunction::Anonymous(std::move(function));
}

// A core with one engine state and an object manager, play mode on, and a time manager whose
// frame-work answer the test sets.
class EventQueueTest : public ::testing::Test {
protected:
    // The scene member is already built when this body runs, so its lines can be set here.
    EventQueueTest()
    {
        scene.lines.SetGameplayMode(true);
        // The singleton owns the manager; the fixture only keeps its address, to switch
        // frameWorkDue during a test.
        time = &CTimeMgr::CreateDerived<Testing::FrameWorkTimeMgr>();
    }
    // The body runs before the members are destroyed, so the time manager goes while the scene
    // still exists.
    ~EventQueueTest() override { CTimeMgr::Destroy(); }

    CoreMgr& core() { return CoreMgr::GetInstance(); }
    // A callable that records its tag when it runs.
    EventFunction::Function Record(std::string tag)
    {
        // The tag is captured by copy, so it outlives the loop or table that supplied it. The
        // fixture is captured by pointer, so the callable must not run after the test has ended.
        return [this, tag] { ran.push_back(tag); };
    }
    void Push(PushFn push, Kind kind, const std::wstring& id, Mode mode, EventFunction::Function function)
    {
        (core().*push)(Make(kind, id, std::move(function)), mode);
    }
    // What one update step's run of the queues ran.
    Ran Step(bool forced = false)
    {
        // Clearing first makes the result cover this step alone. An entry that runs the queues
        // itself must therefore call RunEventFunctions directly: a nested Step would wipe the tags
        // the outer step has already recorded.
        ran.clear();
        core().RunEventFunctions(forced);
        return ran;
    }

    Testing::SceneFixture scene;
    // Not owned. Setting frameWorkDue through it, before a step or from inside an entry, is how
    // the tests tell the core that the frame's work is waiting.
    Testing::FrameWorkTimeMgr* time = nullptr;
    Ran ran;
};

// Object and ObjectUnchecked give the same kind and id and differ only in requireObject. Dialog
// takes no id and always carries the fixed "NDialog", so two dialog entries share one identity.
TEST_F(EventQueueTest, ConstructorsSetKindIdAndObjectCheck)
{
    struct Row {
        EventFunction function;
        Kind kind;
        std::wstring id;
        bool requireObject;
    };
    const Row rows[] = {
        {EventFunction::Anonymous({}), Kind::anonymous, L"", false},
        {EventFunction::Persistent(L"p", {}), Kind::persistent, L"p", false},
        {EventFunction::BacklogJump(L"j", {}), Kind::backlog_jump, L"j", false},
        {EventFunction::Dialog({}), Kind::dialog, L"NDialog", false},
        {EventFunction::Object(L"btn", {}), Kind::object, L"btn", true},
        {EventFunction::ObjectUnchecked(L"btn", {}), Kind::object, L"btn", false},
        {EventFunction::Reserved(L"r", {}), Kind::reserved, L"r", false},
        {EventFunction::ParseEvent(L"e", {}), Kind::parse_event, L"e", false},
        {EventFunction::Collision(L"c", {}), Kind::collision, L"c", false},
        {EventFunction::KeyTrigger(L"key:a", {}), Kind::key_trigger, L"key:a", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        EXPECT_EQ(row.function.kind, row.kind);
        EXPECT_EQ(row.function.id, row.id);
        EXPECT_EQ(row.function.requireObject, row.requireObject);
        // A fresh function holds unique_id whatever its kind; the mode that counts is the one
        // given to the push, which the queued entry then records.
        EXPECT_EQ(row.function.mode, Mode::unique_id);
    }
}

// An entry's identity is its kind together with its id. Modes 0 and 1 look for an earlier entry
// with that identity, while kinds 0 and 1 are appended even then.
TEST_F(EventQueueTest, PushRulesOnEveryQueue)
{
    struct PushRow {
        Kind kind;
        const wchar_t* id;
        Mode mode;
        const char* tag;
    };
    struct Case {
        const char* name;
        std::vector<PushRow> pushes;
        Ran expected;
    };
    // No enumerator is used for this value: it stands for a mode outside the named ones, which
    // must append like mode 2 and not be matched against earlier entries.
    const Mode above3 = static_cast<Mode>(7);
    // Two rows traced: after three pushes the queue is [old, key, old2], and the mode 0 push swaps
    // the callable of the first x, giving [new, key, old2]. With [a, b] queued, the mode 1 push
    // erases a and appends its own entry, giving [b, c].
    const Case cases[] = {
        {"kind 7 twice with one id in mode 0: one entry, second callable",
         {{Kind::collision, L"x", Mode::unique_id, "first"}, {Kind::collision, L"x", Mode::unique_id, "second"}},
         {"second"}},
        {"kind 7 with A, B, A in mode 1: B, then the second A",
         {{Kind::collision, L"A", Mode::delete_original, "A1"},
          {Kind::collision, L"B", Mode::delete_original, "B"},
          {Kind::collision, L"A", Mode::delete_original, "A2"}},
         {"B", "A2"}},
        {"kind 1 twice in mode 0: both",
         {{Kind::persistent, L"p", Mode::unique_id, "p1"}, {Kind::persistent, L"p", Mode::unique_id, "p2"}},
         {"p1", "p2"}},
        {"kind 0 twice in mode 1: both",
         {{Kind::anonymous, L"", Mode::delete_original, "a1"}, {Kind::anonymous, L"", Mode::delete_original, "a2"}},
         {"a1", "a2"}},
        {"append, compulsory and a mode above 3 always append",
         {{Kind::collision, L"x", Mode::append, "m2"},
          {Kind::collision, L"x", Mode::compulsory, "m3"},
          {Kind::collision, L"x", above3, "m7"}},
         {"m2", "m3", "m7"}},
        {"mode 0 hands its callable to the first entry of the identity, which keeps its place",
         {{Kind::collision, L"x", Mode::append, "old"},
          {Kind::key_trigger, L"key:a", Mode::unique_id, "key"},
          {Kind::collision, L"x", Mode::append, "old2"},
          {Kind::collision, L"x", Mode::unique_id, "new"}},
         {"new", "key", "old2"}},
        {"mode 1 erases only the first entry of the identity",
         {{Kind::collision, L"x", Mode::append, "a"},
          {Kind::collision, L"x", Mode::append, "b"},
          {Kind::collision, L"x", Mode::delete_original, "c"}},
         {"b", "c"}},
        {"ids compare case-sensitively, and within their kind only",
         {{Kind::collision, L"x", Mode::unique_id, "c-x"},
          {Kind::collision, L"X", Mode::unique_id, "c-X"},
          {Kind::key_trigger, L"x", Mode::unique_id, "k-x"}},
         {"c-x", "c-X", "k-x"}},
    };
    for (const QueueRef& queue : kQueues) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(queue.name) + ": " + c.name);
            for (const PushRow& push : c.pushes)
                Push(queue.push, push.kind, push.id, push.mode, Record(push.tag));
            EXPECT_EQ(Step(), c.expected);
            // The second step shows that entries leave the queue once run. It also leaves the
            // queue empty for the next case, whose ids would otherwise meet leftovers.
            EXPECT_EQ(Step(), Ran{});
        }
    }
}

// Nothing is run here; the test reads the main queue directly, so the callables can stay empty.
TEST_F(EventQueueTest, EntriesRecordTheReadLineOfTheirPushAndTheirMode)
{
    scene.lines.SetLine(5);
    core().PushEventFunction(EventFunction::Collision(L"x", {}), Mode::append);
    scene.lines.SetLine(9);
    core().PushEventFunction(EventFunction::Collision(L"x", {}), Mode::unique_id);
    core().PushEventFunction(EventFunction::KeyTrigger(L"key:a", {}), Mode::compulsory);
    scene.lines.RemoveParsers();
    core().PushEventFunction(EventFunction::Persistent(L"p", {}), Mode::unique_id);

    const CoreMgr::EventFunctionQueue& queue = core().get_eventFunctionQueue();
    // Four pushes leave three entries because the second x merged into the first. The check must
    // stop the test on failure, since the lines below index up to 2.
    ASSERT_EQ(queue.size(), 3u);
    // The replaced entry keeps the line and the mode of its own push.
    EXPECT_EQ(queue[0].line, 5);
    EXPECT_EQ(queue[0].function.mode, Mode::append);
    EXPECT_EQ(queue[1].line, 9);
    EXPECT_EQ(queue[1].function.mode, Mode::compulsory);
    // Without a main parser the line is 0.
    EXPECT_EQ(queue[2].line, 0);
}

// Two things protect an entry from both calls: being of kind 1, or having been pushed as
// compulsory. Mode append gives no protection, which is why T is pushed with it.
TEST_F(EventQueueTest, ClearsAndRemovesSpareKindOneAndCompulsoryEntries)
{
    struct Case {
        const char* name;
        bool remove;  // RemoveEventFunctions, else ClearEventFunctions
        // The meaning depends on remove: the kinds to drop when it is true, the kinds to keep when
        // it is false.
        std::set<Kind> kinds;
        Ran survivors;  // per queue
    };
    // In the last row kinds 1 and 7 are both named, yet only K goes: P is spared for its kind and
    // C, though of kind 7, for its compulsory mode. D and T are of other kinds.
    const Case cases[] = {
        {"clear keeping nothing", false, {}, {"P", "C"}},
        {"clear keeping kind 3", false, {Kind::dialog}, {"P", "C", "D"}},
        {"remove kind 7", true, {Kind::collision}, {"P", "C", "D", "T"}},
        {"remove kind 8", true, {Kind::key_trigger}, {"P", "C", "K", "D"}},
        {"remove kinds 1 and 7", true, {Kind::persistent, Kind::collision}, {"P", "C", "D", "T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built queue by queue, because one step runs all of main's survivors before immediate's
        // and then lazy's.
        Ran expected;
        for (const QueueRef& queue : kQueues) {
            const std::string q = queue.name;
            Push(queue.push, Kind::persistent, L"p", Mode::unique_id, Record(q + ":P"));
            Push(queue.push, Kind::collision, L"c", Mode::compulsory, Record(q + ":C"));
            // Same kind as C but another id. With C's id, this mode 0 push would take over the
            // compulsory entry instead of adding one that can be cleared.
            Push(queue.push, Kind::collision, L"k", Mode::unique_id, Record(q + ":K"));
            Push(queue.push, Kind::dialog, L"", Mode::unique_id, Record(q + ":D"));
            Push(queue.push, Kind::key_trigger, L"key:t", Mode::append, Record(q + ":T"));
            for (const std::string& tag : c.survivors)
                expected.push_back(q + ":" + tag);
        }
        if (c.remove)
            core().RemoveEventFunctions(c.kinds);
        else
            core().ClearEventFunctions(c.kinds);
        EXPECT_EQ(Step(), expected);
    }
}

// The comparison is strict: an entry pushed at 40 is dropped when the read line is 10, one pushed
// at 10 still runs at 10. Persistent entries are used, so being spared by clears does not help
// here.
TEST_F(EventQueueTest, OutsidePlayModeAnEntryQueuedBelowTheReadLineIsDropped)
{
    struct Case {
        bool playMode;
        int pushLine;
        int runLine;
        bool runs;
    };
    const Case cases[] = {
        {false, 40, 10, false},
        {false, 10, 10, true},
        {false, 10, 40, true},
        {true, 40, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "play " << c.playMode << ", pushed at " << c.pushLine << ", run at "
                                        << c.runLine);
        scene.lines.SetGameplayMode(c.playMode);
        scene.lines.SetLine(c.pushLine);
        for (const QueueRef& queue : kQueues)
            Push(queue.push, Kind::persistent, L"p", Mode::unique_id, Record(queue.name));
        scene.lines.SetLine(c.runLine);
        EXPECT_EQ(Step(), c.runs ? Ran({"main", "immediate", "lazy"}) : Ran{});
        // Dropped, not kept for when the script reaches the line again.
        scene.lines.SetLine(c.pushLine);
        // For the rows that did run, this step is empty because the entries were used up.
        EXPECT_EQ(Step(), Ran{});
    }
}

// A queue's entries are taken out as a batch before they run, so a push onto the running queue
// lands in the next batch. A push onto a queue that has already had its turn also waits for the
// next step.
TEST_F(EventQueueTest, EntriesPushedWhileTheQueuesRunWaitForTheirQueueToComeRound)
{
    struct Case {
        int from;
        int to;
        bool sameStep;
    };
    // The queues run main, immediate, lazy: a later queue picks the entry up in the same step.
    const Case cases[] = {{0, 0, false}, {0, 1, true}, {0, 2, true}, {1, 0, false},
                          {1, 1, false}, {2, 0, false}, {2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kQueues[c.from].name) + " pushes on " + kQueues[c.to].name);
        const PushFn to = kQueues[c.to].push;
        // The target is captured by value, since the callable runs later and holds no reference to
        // the loop's locals.
        Push(kQueues[c.from].push, Kind::persistent, L"outer", Mode::unique_id, [this, to] {
            ran.push_back("outer");
            Push(to, Kind::persistent, L"inner", Mode::unique_id, Record("inner"));
        });
        EXPECT_EQ(Step(), c.sameStep ? Ran({"outer", "inner"}) : Ran({"outer"}));
        EXPECT_EQ(Step(), c.sameStep ? Ran{} : Ran({"inner"}));
    }
    // The return value tells whether there was anything to run: false on three empty queues, true
    // with a single entry in the lazy one.
    EXPECT_FALSE(core().RunEventFunctions(false));
    core().PushEventFunction_lazy(EventFunction::Persistent(L"p", {}), Mode::unique_id);
    EXPECT_TRUE(core().RunEventFunctions(false));
}

// The check happens when the entry's turn comes, not at the push: pushing for an object that does
// not exist is accepted, and the entry is then skipped and used up.
TEST_F(EventQueueTest, ObjectEntryRunsOnlyWhileItsObjectExists)
{
    scene.lines.SetLine(1);
    const auto button = scene.Add(L"btn");
    ASSERT_TRUE(button);
    for (const QueueRef& queue : kQueues) {
        SCOPED_TRACE(queue.name);
        (core().*queue.push)(EventFunction::Object(L"btn", Record("checked")), Mode::append);
        (core().*queue.push)(EventFunction::Object(L"gone", Record("missing")), Mode::append);
        (core().*queue.push)(EventFunction::ObjectUnchecked(L"gone", Record("unchecked")), Mode::append);
        EXPECT_EQ(Step(), Ran({"checked", "unchecked"}));
    }
    // The test still holds the object, but a terminated one counts as gone for the check.
    button->setRunState(NRunState::terminated);
    core().PushEventFunction(EventFunction::Object(L"btn", Record("checked")), Mode::unique_id);
    EXPECT_EQ(Step(), Ran{});
}

TEST_F(EventQueueTest, HasQueuedEventOfKindSeesEveryQueue)
{
    for (const QueueRef& queue : kQueues) {
        SCOPED_TRACE(queue.name);
        // Queued first so that the query has to tell kinds apart and cannot simply report a queue
        // that is not empty.
        Push(queue.push, Kind::collision, L"c", Mode::unique_id, {});
        EXPECT_FALSE(core().HasQueuedEventOfKind(Kind::parse_event));
        Push(queue.push, Kind::parse_event, L"e", Mode::unique_id, {});
        EXPECT_TRUE(core().HasQueuedEventOfKind(Kind::parse_event));
        // Both callables are empty, so the step must get past entries with nothing to call. It
        // also clears the queue before the next one is tried.
        Step();
        EXPECT_FALSE(core().HasQueuedEventOfKind(Kind::parse_event));
    }
}

TEST_F(EventQueueTest, RemoveByAnEntryReachesTheRestOfItsBatch)
{
    // The shell's message box drops pending key triggers once it has been shown.
    core().PushEventFunction_immediate(EventFunction::Persistent(L"box", [this] {
                                           ran.push_back("box");
                                           core().RemoveEventFunctions({Kind::key_trigger});
                                       }),
                                       Mode::unique_id);
    // Sits behind the box entry in the same batch, so it has already left the queue when the
    // removal is called.
    core().PushEventFunction_immediate(EventFunction::KeyTrigger(L"key:a", Record("key")), Mode::unique_id);
    EXPECT_EQ(Step(), Ran({"box"}));
    // The removed entry is gone for good, not held back for a later step.
    EXPECT_EQ(Step(), Ran{});
}

TEST_F(EventQueueTest, ClearByAnEntryReachesTheRestOfItsBatch)
{
    core().PushEventFunction(EventFunction::Persistent(L"clear", [this] {
                                 ran.push_back("clear");
                                 // With no kinds to keep, only kind 1 and compulsory entries
                                 // survive. Of the batch [clear, k, p, c, key:t] that leaves p and
                                 // c to run after this entry.
                                 core().ClearEventFunctions({});
                             }),
                             Mode::unique_id);
    core().PushEventFunction(EventFunction::Collision(L"k", Record("collision")), Mode::unique_id);
    core().PushEventFunction(EventFunction::Persistent(L"p", Record("persistent")), Mode::unique_id);
    core().PushEventFunction(EventFunction::Collision(L"c", Record("compulsory")), Mode::compulsory);
    core().PushEventFunction(EventFunction::KeyTrigger(L"key:t", Record("key")), Mode::append);
    // Still waiting in its own queue when the clear runs, so the clear has to cover the queues as
    // well as the batch in progress.
    core().PushEventFunction_immediate(EventFunction::KeyTrigger(L"key:i", Record("immediate key")), Mode::unique_id);
    EXPECT_EQ(Step(), Ran({"clear", "persistent", "compulsory"}));
    EXPECT_EQ(Step(), Ran{});
}

TEST_F(EventQueueTest, ClearInANestedRunReachesTheOuterBatch)
{
    // A save load runs the queues from inside an entry; a clear there must reach the outer batch too.
    core().PushEventFunction(EventFunction::Persistent(L"load", [this] {
                                 ran.push_back("load");
                                 // The outer batch has left the main queue by now, so this entry
                                 // stands alone there and the nested run takes it as a batch of
                                 // its own.
                                 core().PushEventFunction(EventFunction::Persistent(L"clear", [this] {
                                                              ran.push_back("clear");
                                                              core().ClearEventFunctions({});
                                                          }),
                                                          Mode::unique_id);
                                 // Runs before the outer batch goes on, so the order is load,
                                 // clear, then what is left outside: the collision entry is
                                 // dropped and the persistent one runs.
                                 core().RunEventFunctions(false);
                             }),
                             Mode::unique_id);
    core().PushEventFunction(EventFunction::Collision(L"k", Record("collision")), Mode::unique_id);
    core().PushEventFunction(EventFunction::Persistent(L"p", Record("persistent")), Mode::unique_id);
    EXPECT_EQ(Step(), Ran({"load", "clear", "persistent"}));
    EXPECT_EQ(Step(), Ran{});
}

// When the run stops early, the rest [A2, B] goes back ahead of what was pushed meanwhile, and A2'
// is applied to it by its own mode. Mode 0 gives [A2', B]; mode 1 erases A2 and gives [B, A2'].
TEST_F(EventQueueTest, YieldPutsTheRestBackAsIfItHadNeverLeft)
{
    // [A1, A2 (kind 7, id x), B]; A1 pushes the newer A2' (kind 7, id x) and the frame's work falls due.
    struct Case {
        Mode mode;
        Ran nextStep;
    };
    const Case cases[] = {
        {Mode::unique_id, {"A2'", "B"}},  // A2 keeps its place and takes the newer callable
        {Mode::delete_original, {"B", "A2'"}},  // A2 is erased
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        time->frameWorkDue = false;
        core().PushEventFunction(EventFunction::Persistent(L"A1", [this, mode = c.mode] {
                                     ran.push_back("A1");
                                     core().PushEventFunction(EventFunction::Collision(L"x", Record("A2'")), mode);
                                     // Raised from inside the entry, so the run gives way right
                                     // after A1 with A2 and B still unrun.
                                     time->frameWorkDue = true;
                                 }),
                                 Mode::unique_id);
        core().PushEventFunction(EventFunction::Collision(L"x", Record("A2")), c.mode);
        core().PushEventFunction(EventFunction::KeyTrigger(L"key:b", Record("B")), Mode::unique_id);

        EXPECT_EQ(Step(), Ran({"A1"}));
        // Lowered so that the next step runs the whole queue and shows its full order; otherwise
        // it would stop again after one entry.
        time->frameWorkDue = false;
        EXPECT_EQ(Step(), c.nextStep);
        EXPECT_EQ(Step(), Ran{});
    }
}

TEST_F(EventQueueTest, YieldLeavesEntriesPushedMeanwhileAsTheirOwnPushesLeftThem)
{
    // While A1 runs: x1 and x2 appended, then x3 in mode 1 erased x1. None of them meets an older entry
    // of id x, so the queue stays as those pushes left it.
    core().PushEventFunction(EventFunction::Persistent(L"A1", [this] {
                                 ran.push_back("A1");
                                 for (const char* tag : {"x1", "x2"})
                                     core().PushEventFunction(EventFunction::Collision(L"x", Record(tag)),
                                                              Mode::append);
                                 core().PushEventFunction(EventFunction::Collision(L"x", Record("x3")),
                                                          Mode::delete_original);
                                 time->frameWorkDue = true;
                             }),
                             Mode::unique_id);
    core().PushEventFunction(EventFunction::KeyTrigger(L"key:b", Record("B")), Mode::unique_id);
    EXPECT_EQ(Step(), Ran({"A1"}));
    time->frameWorkDue = false;
    // B was queued earlier and goes back in front. Applying x3's mode 1 a second time while
    // putting the queue together would erase x2 as well and leave only B and x3.
    EXPECT_EQ(Step(), Ran({"B", "x2", "x3"}));
}

// Putting entries back must not act like a fresh push, which would record the current read line,
// and must not revive an entry that was removed while the batch ran.
TEST_F(EventQueueTest, YieldKeepsLineAndModeAndLeavesClearedEntriesOut)
{
    scene.lines.SetLine(3);
    core().PushEventFunction(EventFunction::Persistent(L"first", [this] {
                                 ran.push_back("first");
                                 core().RemoveEventFunctions({Kind::collision});
                                 time->frameWorkDue = true;
                             }),
                             Mode::unique_id);
    core().PushEventFunction(EventFunction::Collision(L"k", Record("collision")), Mode::unique_id);
    core().PushEventFunction(EventFunction::KeyTrigger(L"key:b", Record("key")), Mode::append);
    // Moved on before the step, so an entry that took the line of its return would show 7 instead
    // of 3.
    scene.lines.SetLine(7);

    EXPECT_EQ(Step(), Ran({"first"}));
    const CoreMgr::EventFunctionQueue& queue = core().get_eventFunctionQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].function.kind, Kind::key_trigger);
    EXPECT_EQ(queue[0].function.mode, Mode::append);
    EXPECT_EQ(queue[0].line, 3);
    time->frameWorkDue = false;
    EXPECT_EQ(Step(), Ran({"key"}));
}

// Yielding takes three things together: the main queue, an unforced run and play mode. Each row
// after the first breaks one of them, and its whole batch runs in one step.
TEST_F(EventQueueTest, OnlyTheUnforcedMainQueueYieldsInPlayMode)
{
    struct Case {
        const char* name;
        PushFn push;
        bool forced;
        bool playMode;
        bool yields;
    };
    const Case cases[] = {
        {"main, play mode", &CoreMgr::PushEventFunction, false, true, true},
        {"main, forced", &CoreMgr::PushEventFunction, true, true, false},
        {"main, editing", &CoreMgr::PushEventFunction, false, false, false},
        {"immediate", &CoreMgr::PushEventFunction_immediate, false, true, false},
        {"lazy", &CoreMgr::PushEventFunction_lazy, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.lines.SetGameplayMode(c.playMode);
        // Due from the start: the first entry still runs, so every step makes progress.
        time->frameWorkDue = true;
        Push(c.push, Kind::persistent, L"1", Mode::unique_id, Record("1"));
        Push(c.push, Kind::persistent, L"2", Mode::unique_id, Record("2"));
        EXPECT_EQ(Step(c.forced), c.yields ? Ran({"1"}) : Ran({"1", "2"}));
        // The work is still due here, so the entry left over from the first step runs as the first
        // one of this step.
        EXPECT_EQ(Step(c.forced), c.yields ? Ran({"2"}) : Ran{});
        // Lowered after each case so the flag does not carry over.
        time->frameWorkDue = false;
    }
}

TEST_F(EventQueueTest, PushesFromOtherThreadsAllRunOnce)
{
    // Each push must add an entry of its own for the total of 4 * 500 = 2000 to hold. Odd threads
    // use kind 1, which does not merge even with one shared id. Even threads use distinct ids, 0
    // to 499 for thread 0 and 1000 to 1499 for thread 2; a repeated id in mode 0 would replace a
    // waiting callable and lose a count.
    constexpr int threads = 4;
    constexpr int perThread = 500;
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < threads; ++t)
        producers.emplace_back([this, &runs, &finished, t] {
            for (int i = 0; i < perThread; ++i)
                core().PushEventFunction((t % 2 ? EventFunction::Persistent(L"p", [&runs] { ++runs; })
                                                : EventFunction::Collision(std::to_wstring(t * perThread + i),
                                                                           [&runs] { ++runs; })),
                                         Mode::unique_id);
            // Counted after the thread's last push, so once the loop below sees all four, no
            // further push can follow.
            ++finished;
        });
    // The core thread runs the queues while the producers push.
    while (finished.load() < threads)
        core().RunEventFunctions(true);
    for (std::thread& producer : producers)
        producer.join();
    // Picks up entries pushed after the loop's last run had taken its batch but before the last
    // thread was counted. It is forced, so the main queue does not yield and leave some behind.
    core().RunEventFunctions(true);
    EXPECT_EQ(runs.load(), threads * perThread);
    EXPECT_EQ(Step(true), Ran{});
}

}  // namespace
}  // namespace zav
