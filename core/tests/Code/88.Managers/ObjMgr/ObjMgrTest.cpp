/*
 * Checks how the object manager changes the scene tree: the update pass, adding, burying ended
 * objects, and clearing the scene as a whole or from a line on. Update and AddToEntities take the
 * same LocationLock, so an object can't be added while a pass is running. Much of the outcome
 * hangs on the current line, since objects and their states are recorded by line and moving back
 * can undo a creation or a Destroy. The tests therefore set the line before each step that records
 * something.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/ObjMgr/LocationLock.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/89.Misc/Helper.h"
#include "SceneFixture.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::MaskedProbe;
using Testing::Probe;
using Testing::SceneFixture;

// The lock is not recursive. A second Create on the holding thread doesn't wait; it returns an
// empty optional, logs both locations and leaves the first holder's entry as it was.
TEST(LocationLockTest, SecondTryFailsEvenOnTheHoldingThread)
{
    ASSERT_TRUE(LocationLock::IsFree());
    {
        auto first = LocationLock::Create(L"first");
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(LocationLock::IsFree());
        EXPECT_EQ(LocationLock::GetLocation(), L"first");

        CheckCapture capture;
        EXPECT_FALSE(LocationLock::Create(L"second").has_value());
        EXPECT_EQ(capture.Count("Could not acquire lock for location: 'second'. possbly already locked at : 'first'"),
                  1);
        EXPECT_EQ(LocationLock::GetLocation(), L"first");

        // Moving the handle moves the ownership, not the release.
        auto moved = std::move(*first);
        first.reset();
        EXPECT_FALSE(LocationLock::IsFree());
    }
    EXPECT_TRUE(LocationLock::IsFree());
    EXPECT_EQ(LocationLock::GetLocation(), L"");
}

TEST(ObjMgrUpdate, VisitsRootCameraBacklogAndCursor)
{
    SceneFixture scene;
    scene.AddSystemObjects();
    auto child = scene.Add(L"x");
    ASSERT_TRUE(child);
    Entities& entities = scene.entities();
    const std::vector<NObj*> visited = {&scene.root(), entities.pCamera.get(), entities.pBacklog.get(),
                                        entities.pMouseCursor.get(), child.get()};
    // Raised by hand, so that a cleared flag after the pass proves the visit.
    for (NObj* obj : visited)
        obj->_core_update_new_frame = true;
    // Adding an object already updates it once, so the pass is measured as a difference.
    const int updatesBefore = child->updates;

    scene.mgr().Update(0);
    for (NObj* obj : visited)
        EXPECT_FALSE(obj->_core_update_new_frame) << NHelper::ws2s(obj->getName());
    EXPECT_EQ(child->updates, updatesBefore + 1);
    EXPECT_TRUE(LocationLock::IsFree());
}

// The callback runs while Update holds the lock. It tries twice because a refused attempt must not
// release the lock of the pass: if it did, freeInside would turn true and the second attempt would
// succeed.
TEST(ObjMgrAdd, AddingFromInsideTheUpdatePassIsRefused)
{
    SceneFixture scene;
    auto host = scene.Add(L"host");
    ASSERT_TRUE(host);
    auto late = std::make_shared<Probe>(L"x");
    std::vector<bool> results;
    std::vector<bool> freeInside;
    host->onUpdate = [&](Probe&) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            results.push_back(CObjMgr::GetInstance().AddToEntities(late));
            freeInside.push_back(LocationLock::IsFree());
        }
    };

    CheckCapture capture;
    scene.mgr().Update(0);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_EQ(freeInside, (std::vector<bool>{false, false}));
    EXPECT_EQ(capture.Count("Could not acquire lock for location: 'CObjMgr::AddToEntities. obj name: x'. possbly "
                            "already locked at : 'CObjMgr::Update'"),
              2)
        << capture.Text();
    EXPECT_TRUE(LocationLock::IsFree());

    // Once the pass is over the same object goes in.
    host->onUpdate = nullptr;
    EXPECT_TRUE(scene.mgr().AddToEntities(late));
}

TEST(ObjMgrAdd, RefusedNamesLeaveTheTreeAlone)
{
    SceneFixture scene;
    scene.lines.SetLine(10);
    auto first = scene.Add(L"x");
    ASSERT_TRUE(first);
    scene.lines.SetLine(14);

    struct Row {
        std::shared_ptr<NObj> obj;
        const char* error;
    };
    const Row rows[] = {
        {std::make_shared<Probe>(L"x"), "(AddToEntities) name:x already exists at line:10\n("},
        {first, "(AddToEntities) name:x already exists at line:10\n("},
        {std::make_shared<Probe>(L"1x"), "(AddToEntities) name:1x is not a valid object name\n("},
    };
    for (const Row& row : rows) {
        CheckCapture capture;
        EXPECT_FALSE(scene.mgr().AddToEntities(row.obj));
        EXPECT_EQ(capture.Count(row.error), 1) << capture.Text();
        EXPECT_EQ(scene.RootChildren(), std::vector<NObj*>{first.get()});
    }

    // A null object and an empty name are refused as well, with two checks raised between them,
    // and the lock is free afterwards.
    CheckCapture capture;
    EXPECT_FALSE(scene.mgr().AddToEntities(nullptr));
    EXPECT_FALSE(scene.mgr().AddToEntities(std::make_shared<Probe>(L"")));
    EXPECT_EQ(capture.Checks(), 2);
    EXPECT_TRUE(LocationLock::IsFree());
}

// AddToEntities runs the first update of the new object itself, and the mask has to be in place by
// then. It is bound only if the object has a mask component and the name leads to an object of
// kind mask. A wrong kind is logged, a missing name is not, and the object is added in each case.
TEST(ObjMgrAdd, AutomaticMaskIsBoundBeforeTheFirstUpdate)
{
    SceneFixture scene;
    scene.lines.SetLine(1);
    auto mask = scene.Add(L"m", NType::mask);
    auto sprite = scene.Add(L"not_a_mask", NType::cg);
    ASSERT_TRUE(mask && sprite);

    struct Row {
        const wchar_t* maskName;
        bool withMaskComponent;
        NObj* boundAtFirstUpdate;
        int typeLogs;
    };
    const Row rows[] = {
        {L"m", true, mask.get(), 0},
        {L"m", false, nullptr, 0},
        {L"not_a_mask", true, nullptr, 1},
        {L"missing", true, nullptr, 0},
    };
    int index = 0;
    for (const Row& row : rows) {
        scene.sysVars().autoApplyMask.setCurVal({true, row.maskName, true});
        // A new name per row, because a name already in the scene would be refused.
        const std::wstring name = L"obj" + std::to_wstring(index++);
        std::shared_ptr<Probe> obj =
            row.withMaskComponent ? std::make_shared<MaskedProbe>(name) : std::make_shared<Probe>(name);
        NObj* boundAtFirstUpdate = nullptr;
        int32_t applyType = -1;
        obj->onUpdate = [&](Probe& self) {
            if (self.updates != 1)
                return;
            if (const CMask* bound = self.GetState().TryGetComponent<CMask>()) {
                boundAtFirstUpdate = bound->_mask_obj.get();
                applyType = bound->apply_type;
            }
        };

        CheckCapture capture;
        EXPECT_TRUE(scene.mgr().AddToEntities(obj)) << NHelper::ws2s(name);
        // Shows that the callback ran; without this, the rows expecting no mask would pass on the
        // initial null.
        EXPECT_EQ(obj->updates, 1);
        EXPECT_EQ(boundAtFirstUpdate, row.boundAtFirstUpdate) << NHelper::ws2s(name);
        if (row.boundAtFirstUpdate) {
            EXPECT_EQ(applyType, 1);
        }
        EXPECT_EQ(capture.Count("already belongs to an object of another kind"), row.typeLogs) << capture.Text();
        // The object stays in the scene after this round, while the callback refers to locals of
        // the round, so it must not be called again.
        obj->onUpdate = nullptr;
    }
}

TEST(ObjMgrRemoveDead, RevertBeforeCreationRemovesWithoutDestroyCommand)
{
    SceneFixture scene;
    // The root lists x on an early record, as a directly attached (restored) object would be.
    scene.lines.SetLine(3);
    scene.root().GetState(NStateGetMethod::PUSH);
    scene.lines.SetLine(10);
    auto x = std::make_shared<Probe>(L"x");
    ASSERT_TRUE(scene.root().GetState().GetComponent<CNode>().AddChild(x));
    scene.lines.SetLine(12);
    x->Node(NStateGetMethod::PUSH)._on_destroy = L"log bye";
    scene.lines.SetLine(20);
    x->Destroy();
    EXPECT_EQ(scene.destroyLines.Take().size(), 1u);

    scene.lines.SetLine(15);
    scene.mgr().Update(0);
    EXPECT_EQ(x->GetRunState(), NRunState::running);
    EXPECT_EQ(x->runningCalls, 1);
    EXPECT_FALSE(scene.mgr().RemoveDead());

    scene.lines.SetLine(5);
    scene.mgr().Update(0);
    EXPECT_EQ(x->GetRunState(), NRunState::not_created);
    EXPECT_TRUE(scene.mgr().RemoveDead());
    EXPECT_TRUE(scene.RootChildren().empty());
    EXPECT_TRUE(scene.destroyLines.Take().empty());
    EXPECT_FALSE(scene.mgr().RemoveDead());
}

// In the editor a terminated object has to stay in the tree, since going back to an earlier line
// can set it running again.
TEST(ObjMgrRemoveDead, EditorKeepsTerminatedObjects)
{
    SceneFixture scene;
    scene.lines.SetLine(1);
    auto x = scene.Add(L"x");
    ASSERT_TRUE(x);
    EXPECT_FALSE(scene.mgr().RemoveDead());
    x->Destroy();
    EXPECT_FALSE(scene.mgr().RemoveDead());
    EXPECT_EQ(scene.RootChildren(), std::vector<NObj*>{x.get()});
}

// In gameplay mode ended objects leave the tree. A particle goes without a message, and the
// backlog button stays even though it has ended.
TEST(ObjMgrRemoveDead, GameplayBuriesEndedObjects)
{
    SceneFixture scene;
    scene.lines.SetGameplayMode(true, 40);
    struct Row {
        const wchar_t* name;
        NType type;
        bool destroyed;
        bool removed;
        const char* burial;  // null: no message
    };
    const Row rows[] = {
        {L"x", NType::cg, true, true, "burying: x (type: cg)"},
        {L"spark", NType::particle, true, true, nullptr},
        {L"~vn_backlog_btn", NType::button, true, false, nullptr},
        {L"alive", NType::cg, false, false, nullptr},
    };
    std::vector<std::shared_ptr<Probe>> objects;
    for (const Row& row : rows) {
        objects.push_back(scene.Add(row.name, row.type));
        ASSERT_TRUE(objects.back()) << NHelper::ws2s(row.name);
        if (row.destroyed)
            objects.back()->Destroy();
    }

    CheckCapture capture;
    EXPECT_TRUE(scene.mgr().RemoveDead());
    std::vector<NObj*> kept;
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (!rows[i].removed)
            kept.push_back(objects[i].get());
        if (rows[i].burial) {
            EXPECT_EQ(capture.Count(rows[i].burial), 1) << capture.Text();
        }
    }
    // Counts the messages of all rows together, so the single hit for x also proves that spark
    // went silently.
    EXPECT_EQ(capture.Count("burying:"), 1) << capture.Text();
    EXPECT_EQ(scene.RootChildren(), kept);
    // The ended backlog button is still there, so the result tells whether something was removed,
    // not whether something has ended.
    EXPECT_FALSE(scene.mgr().RemoveDead());
}

TEST(ObjMgrRemoveEntities, EndsTheSceneWithoutDestroyCommands)
{
    SceneFixture scene;
    scene.AddSystemObjects();
    scene.lines.SetLine(2);
    auto bye = scene.Add(L"bye");
    auto other = scene.Add(L"other");
    ASSERT_TRUE(bye && other);
    bye->Node(NStateGetMethod::PUSH)._on_destroy = L"log bye";
    other->Node(NStateGetMethod::PUSH)._on_destroy = L"log other";
    // Hangs below bye and not below the root, to show that the clearing ends deeper levels too.
    auto grandchild = std::make_shared<Probe>(L"grandchild");
    ASSERT_TRUE(SceneFixture::Attach(*bye, grandchild));
    grandchild->Node(NStateGetMethod::PUSH)._on_destroy = L"log grandchild";

    // An ordinary Destroy still queues its line, once.
    other->Destroy();
    other->Destroy();
    // Take also empties the queue, so the later check sees only what RemoveEntities itself might
    // add.
    const auto queued = scene.destroyLines.Take();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].line, L"log other");

    CheckCapture capture;
    scene.mgr().RemoveEntities();
    EXPECT_EQ(capture.Count("[RemoveEntities] COMPLETE"), 1);
    EXPECT_TRUE(scene.destroyLines.Take().empty());
    EXPECT_TRUE(scene.RootChildren().empty());
    EXPECT_EQ(bye->GetRunState(), NRunState::terminated);
    EXPECT_EQ(grandchild->GetRunState(), NRunState::terminated);

    Entities& entities = scene.entities();
    ASSERT_TRUE(entities.pRoot && entities.pCamera && entities.pBacklog && entities.pMouseCursor);
    for (NObj* system : std::vector<NObj*>{entities.pRoot.get(), entities.pCamera.get(), entities.pBacklog.get(),
                                           entities.pMouseCursor.get()})
        EXPECT_EQ(system->GetRunState(), NRunState::running) << NHelper::ws2s(system->getName());
}

TEST(CoreRemoveEntitiesFromLine, ObjectsFromTheLineOnAreSweptNext)
{
    SceneFixture scene;
    scene.lines.SetLine(4);
    auto early = scene.Add(L"early");
    scene.lines.SetLine(8);
    auto late = scene.Add(L"late");
    ASSERT_TRUE(early && late);

    CheckCapture capture;
    CoreMgr::GetInstance().RemoveEntitiesFromLine(8);
    EXPECT_EQ(capture.Count("(Core::RemoveEntitiesFromLine) complete. line: 8"), 1);
    // The root's record from line 8 is gone, and with it the late object.
    EXPECT_EQ(scene.RootChildren(), std::vector<NObj*>{early.get()});
    EXPECT_EQ(early->GetRunState(), NRunState::running);

    CoreHelper::CoreVars().engineState = EngineState::paused;
    CoreMgr::GetInstance().RemoveEntitiesFromLine(2);
    CoreHelper::CoreVars().engineState = EngineState::normal;
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(early->GetRunState(), NRunState::running);
}

}  // namespace
}  // namespace zav
