/*
 * Exercises script objects from making to destroying, together with the records they keep per
 * script line. Every test starts with a LineTrackFixture, as the current line and the gameplay
 * mode decide which record a call reaches and how an object ends. Most tests work on TestObj,
 * whose overrides count the calls made by the base, and check it after moving the line and calling
 * UpdateObj, GetState or Destroy. Refusals are read from a CheckCapture and destroy commands from
 * a DestroyLineRecorder, both made before the call they watch.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LineTrackFixture;

class CValue : public CComponent {
public:
    // Copies through the copy constructor, so value goes along with the clone.
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CValue>(*this); }
    int value = 0;
};

// The constructor adds the CValue, so a default-made record already has one and tests can ask for
// it without adding it. A value of 0 marks a record nobody has written to.
class sTest : public NState_Abstract {
public:
    sTest() { AddComponent<CValue>(); }
};

// Counts what the passes and the run-state changes do to it.
class TestObj : public StateObj<sTest> {
public:
    explicit TestObj(const std::wstring& name) : StateObj<sTest>(NType::cg, name) {}

    void Update(double ms) override
    {
        // Each override calls the base first and then counts, so the object behaves as it would
        // without the counters.
        StateObj<sTest>::Update(ms);
        ++updates;
    }
    void OnRunStateRunning() override
    {
        StateObj<sTest>::OnRunStateRunning();
        ++runningCalls;
    }
    void OnStatePushed() override
    {
        StateObj<sTest>::OnStatePushed();
        ++pushedCalls;
    }
    size_t Records() const { return _state.getMap().size(); }
    // With PUSH the record of the current line is fetched for editing before its node is handed
    // out, so a test can write to the returned reference.
    CNode& Node(NStateGetMethod method = NStateGetMethod::GET) { return GetState(method).GetComponent<CNode>(); }

    int updates = 0;
    int runningCalls = 0;
    int pushedCalls = 0;
};

TEST(NObjRevert, MovingBackBringsTheObjectBackOrBeforeItsCreation)
{
    LineTrackFixture lines;
    // Outside gameplay a destroy ends in terminated, which going back can undo. In gameplay it
    // would end in terminated_gameplay, which stays.
    lines.SetGameplayMode(false);
    lines.SetLine(10);
    TestObj obj(L"x");
    lines.SetLine(20);
    EXPECT_TRUE(obj.Destroy());
    EXPECT_EQ(obj.GetRunState(), NRunState::terminated);

    lines.SetLine(15);
    obj.UpdateObj(0);
    EXPECT_EQ(obj.GetRunState(), NRunState::running);
    EXPECT_EQ(obj.runningCalls, 1);
    EXPECT_EQ(obj.updates, 1);

    lines.SetLine(5);
    obj.UpdateObj(0);
    EXPECT_EQ(obj.GetRunState(), NRunState::not_created);
    EXPECT_EQ(obj.updates, 1);
    EXPECT_EQ(obj.runningCalls, 1);
}

TEST(NObjRevert, ObjectCutBackBeforeCreationQueuesNoDestroyCommand)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(false);
    // In place before the object is made, so no queued command could be missed.
    NObj::DestroyLineRecorder destroyLines;
    lines.SetLine(10);
    TestObj obj(L"x");
    lines.SetLine(12);
    obj.Node(NStateGetMethod::PUSH)._on_destroy = L"log bye";
    lines.SetLine(5);
    obj.UpdateObj(0);
    ASSERT_EQ(obj.GetRunState(), NRunState::not_created);

    obj.Destroy();
    EXPECT_TRUE(destroyLines.Take().empty());
}

TEST(NObjDestroy, DestroyCommandIsQueuedOnceUnlessSkipped)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(false);
    NObj::DestroyLineRecorder destroyLines;
    lines.SetLine(3);
    // Both rounds share one recorder, so the empty result of the skip round also relies on Take
    // having removed the line of the first round.
    for (const bool skip : {false, true}) {
        TestObj obj(L"x");
        obj.Node(NStateGetMethod::PUSH)._on_destroy = L"log bye";
        obj.Destroy(skip ? NDestroyCommands::skip : NDestroyCommands::run);
        // A second destroy of an ended object must add nothing: no repeat after run, and no late
        // command after skip.
        obj.Destroy(NDestroyCommands::run);
        const auto queued = destroyLines.Take();
        EXPECT_EQ(obj.GetRunState(), NRunState::terminated);
        if (skip) {
            EXPECT_TRUE(queued.empty());
        } else {
            ASSERT_EQ(queued.size(), 1u);
            EXPECT_EQ(queued[0].line, L"log bye");
            EXPECT_EQ(queued[0].source, L"obj: 'x'");
        }
    }
}

// One child that refuses makes Destroy return false, yet the parent and the other child still end.
TEST(NObjDestroy, ParentEndsItsChildrenAndReportsAnUndestroyableOne)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(false);
    lines.SetLine(2);
    TestObj parent(L"p");
    auto child = std::make_shared<TestObj>(L"c");
    auto keeper = std::make_shared<TestObj>(L"k");
    keeper->GetState(NStateGetMethod::PUSH).AddComponent<CNonDestroyable>();
    parent.Node(NStateGetMethod::PUSH)._children = {child, keeper};
    // The link back is set apart from the list of children. The destroy must clear it, or the
    // child would keep a raw pointer to its ended parent.
    child->Node(NStateGetMethod::PUSH).SetParent(&parent);

    CheckCapture capture;
    EXPECT_FALSE(parent.Destroy());
    EXPECT_EQ(parent.GetRunState(), NRunState::terminated);
    EXPECT_EQ(child->GetRunState(), NRunState::terminated);
    EXPECT_EQ(child->Node().GetParentRaw(), nullptr);
    EXPECT_EQ(keeper->GetRunState(), NRunState::running);
    EXPECT_EQ(capture.Count("attempting to destroy un-destroyable entity: 'k'. skipping."), 1);
}

TEST(NObjRunState, GameplayTerminationIsFinal)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(true, 40);
    TestObj obj(L"x");
    obj.Destroy();
    ASSERT_EQ(obj.GetRunState(), NRunState::terminated_gameplay);

    CheckCapture capture;
    // Going back to running is refused with one check. Asking for terminated below is refused too,
    // but silently, so the count stays at 1.
    obj.setRunState(NRunState::running);
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(obj.GetRunState(), NRunState::terminated_gameplay);
    obj.setRunState(NRunState::terminated);
    EXPECT_EQ(obj.GetRunState(), NRunState::terminated_gameplay);
    EXPECT_EQ(capture.Checks(), 1);
}

// The per-kind count lets a search for a kind with no objects be left out, so it must follow every
// way an object gets or loses its kind.
TEST(NObjKindCount, FollowsMakingKindChangesAndEnds)
{
    LineTrackFixture lines;
    // The counts are shared by all objects of the process, so the test compares with what was
    // there before. Starting from none, the rect count goes 2, 1, 0 and the char count 0, 1, 0.
    const int32_t rects = NObj::CountOfNType(NType::collider_rect);
    const int32_t chars = NObj::CountOfNType(NType::tilemap_char);
    {
        NObj a(NType::collider_rect, L"a");
        NObj b(NType::collider_rect, L"b");
        EXPECT_EQ(NObj::CountOfNType(NType::collider_rect), rects + 2);
        b.setNType(NType::tilemap_char);
        EXPECT_EQ(NObj::CountOfNType(NType::collider_rect), rects + 1);
        EXPECT_EQ(NObj::CountOfNType(NType::tilemap_char), chars + 1);
    }
    // Both objects have left their scope. The one that changed kind must be taken off its new
    // kind, not the one it was made with.
    EXPECT_EQ(NObj::CountOfNType(NType::collider_rect), rects);
    EXPECT_EQ(NObj::CountOfNType(NType::tilemap_char), chars);
}

TEST(StateObjRecords, PushGetAndClearFollowTheLines)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(false);
    lines.SetLine(10);
    TestObj obj(L"x");
    ASSERT_EQ(obj.Records(), 1u);
    EXPECT_EQ(obj.GetState().GetOwnerObj(), &obj);

    // Two PUSH on one line: one record, and OnStatePushed each time.
    const int pushedBefore = obj.pushedCalls;
    obj.GetState(NStateGetMethod::PUSH).GetComponent<CValue>().value = 1;
    sTest& again = obj.GetState(NStateGetMethod::PUSH);
    // The same address shows that the second PUSH edits the record in place, so references taken
    // earlier on this line stay good.
    EXPECT_EQ(&again, &obj.GetState());
    EXPECT_EQ(obj.Records(), 1u);
    EXPECT_GE(obj.pushedCalls - pushedBefore, 2);

    // A change at line 12 leaves the line-10 record alone.
    lines.SetLine(12);
    const int pushedAt12 = obj.pushedCalls;
    obj.GetState(NStateGetMethod::PUSH).GetComponent<CValue>().value = 2;
    EXPECT_GT(obj.pushedCalls, pushedAt12);
    EXPECT_EQ(obj.Records(), 2u);
    EXPECT_EQ(obj.GetState().GetOwnerObj(), &obj);
    lines.SetLine(11);
    EXPECT_EQ(obj.GetState().GetComponent<CValue>().value, 1);
    EXPECT_EQ(obj.Records(), 1u);

    // CLEAR, then GET: the default record.
    obj.GetState(NStateGetMethod::CLEAR);
    EXPECT_EQ(obj.Records(), 0u);
    EXPECT_EQ(obj.GetState().GetComponent<CValue>().value, 0);
    // Even the default record, made when the map is empty, knows its owner.
    EXPECT_EQ(obj.GetState().GetOwnerObj(), &obj);
}

TEST(StateObjRecords, GameplayPushEditsThePlayEntry)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(false);
    lines.SetLine(4);
    TestObj obj(L"x");
    lines.SetGameplayMode(true, 9);
    sTest& first = obj.GetState(NStateGetMethod::PUSH);
    lines.SetLine(30);
    EXPECT_EQ(&obj.GetState(NStateGetMethod::PUSH), &first);
    EXPECT_EQ(obj.Records(), 2u);
}

TEST(NRootObj, AlwaysRunningAndUndestroyable)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(false);
    lines.SetLine(0);
    NRoot root;
    EXPECT_EQ(root.getName(), L"vn_root");
    EXPECT_EQ(root.getNType(), NType::root);
    EXPECT_EQ(root.GetRunState(), NRunState::running);
    EXPECT_TRUE(root.GetState().HasComponent<CNonDestroyable>());

    lines.SetLine(8);
    root.GetState(NStateGetMethod::PUSH);
    root.UpdateObj(0);
    lines.SetLine(3);
    root.UpdateObj(0);
    EXPECT_EQ(root.GetRunState(), NRunState::running);

    CheckCapture capture;
    EXPECT_FALSE(root.Destroy());
    EXPECT_EQ(capture.Count("attempting to destroy un-destroyable entity: 'vn_root'. skipping."), 1);
    EXPECT_EQ(root.GetRunState(), NRunState::running);
}

TEST(NObjFrameGuards, PositiveDeltaUpdatesOncePerFrame)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(false);
    auto& corevars = CoreHelper::CoreVars();
    // The core variables are shared with other tests. They are kept here and put back at the end,
    // and only EXPECT checks stand between, as a failed ASSERT would return before that.
    const int32_t savedFrame = corevars.core_update_frame_id;
    const bool savedChecks = corevars.check_frame_ids;
    corevars.check_frame_ids = true;
    corevars.core_update_frame_id = 7;
    TestObj obj(L"x");
    CheckCapture capture;

    obj.UpdateObj(16);
    // The same frame 7 again with a positive delta: reported, and Update is not run.
    obj.UpdateObj(16);
    EXPECT_EQ(obj.updates, 1);
    EXPECT_EQ(capture.Count("_core_update_delta_frame_id != corevars.core_update_frame_id. name: 'x'"), 1);

    // Passes with a delta of 0 are not held to one per frame, so both count: 1 + 2 = 3, with no
    // further check.
    obj.UpdateObj(0);
    obj.UpdateObj(0);
    EXPECT_EQ(obj.updates, 3);
    EXPECT_FALSE(obj._core_update_new_frame);
    EXPECT_EQ(capture.Checks(), 1);

    corevars.core_update_frame_id = savedFrame;
    corevars.check_frame_ids = savedChecks;
}

TEST(NObjSaving, NoSaveRangeMatchesTheWholeName)
{
    LineTrackFixture lines;
    lines.SetGameplayMode(false);
    Testing::RecordingApp app;
    CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
    CoreHelper::SysVars().noSaveRange.setCurVal(L"tmp_.*");

    struct Row {
        const wchar_t* name;
        bool nonDestroyable;
        bool saveable;
    };
    // The pattern must cover the whole name: tmp_1 is left out of the save, while xtmp_1 only
    // contains a match and is saved. tmp_2 matches as well, but being non-destroyable outweighs
    // the pattern.
    for (const Row& row : {Row{L"tmp_1", false, false}, Row{L"xtmp_1", false, true}, Row{L"tmp_2", true, true}}) {
        TestObj obj(row.name);
        if (row.nonDestroyable)
            obj.GetState(NStateGetMethod::PUSH).AddComponent<CNonDestroyable>();
        EXPECT_EQ(obj.IsSaveable(), row.saveable) << NHelper::ws2s(row.name);
        EXPECT_EQ(obj.IsInSaveScreenshot(), row.saveable) << NHelper::ws2s(row.name);
    }
    // The manager was given a pointer to the local app, so it has to end before app goes out of
    // scope.
    CoreMgr::Destroy();
}

}  // namespace
}  // namespace zav
