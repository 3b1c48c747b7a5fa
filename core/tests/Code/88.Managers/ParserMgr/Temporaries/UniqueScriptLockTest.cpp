// The unique-script lock: who may take it, who runs while it is held (only lines the holder gave:
// never one that no script gave, though the holder stands in for its missing source), what taking it
// drops, and that the holder's own condition branches still run inside its locked section.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "TemporaryTestGame.h"

namespace zav {
namespace {

using Ids = std::vector<int32_t>;
using Words = std::vector<std::wstring>;
using Testing::TemporaryTestGame;

// An object with nothing but the components every object has.
class sPlain : public NState_Abstract {};

TEST(UniqueScriptLockTest, OnlyTheCurrentScreenspaceBaseTakesIt)
{
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    t.PushParser(L"a");
    Testing::CheckCapture log;
    EXPECT_FALSE(t.Mgr().unique_script_lock(1));
    EXPECT_EQ(log.Count("unique_script_lock attempted for id: 1, but not screenspace base script"), 1) << log.Text();
    EXPECT_FALSE(t.Mgr().unique_script_locked());
    EXPECT_EQ(t.Frame(), (Ids{0, 1}));

    // Unlocking without a lock is a failed check.
    EXPECT_FALSE(t.Mgr().unique_script_unlock());
    EXPECT_EQ(log.Checks(), 1);
}

TEST(UniqueScriptLockTest, WhileHeldOnlyLinesTheHolderGaveRunOrAreQueued)
{
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    const int32_t holder = t.PushParser(L"a")->unique_id;
    t.AddScreenspace(L"ss", holder);
    const int32_t above = t.PushParser(L"b")->unique_id;
    ASSERT_TRUE(t.Mgr().unique_script_lock(holder));
    // Parsers above the holder leave; the one below waits.
    EXPECT_EQ(t.Frame(), Ids{holder});
    EXPECT_EQ(t.Mgr().getParserCount(), 2);
    // The holder is the base parser that stands in for a missing source.
    ASSERT_EQ(t.Mgr().BaseParser()->unique_id, holder);

    struct Case {
        const char* name;
        int32_t source;  // as the caller gives it
        bool runNow;
        bool block;
        bool runs;  // at once
        bool queued;
    };
    const Case cases[] = {
        // Key triggers push with no source and run now.
        {"a key trigger: no source, run now", -1, true, false, false, false},
        {"no source (an object's end, a button)", -1, false, false, false, false},
        {"no source, blocking", -1, false, true, false, false},
        {"another script's line, run now", 0, true, false, false, false},
        {"another script's line", 0, false, false, false, false},
        {"a source that has left the stack", above, false, false, false, false},
        {"the holder's line, run now", holder, true, false, true, false},
        {"the holder's line between frames", holder, false, false, false, true},
        {"the holder's line, blocking", holder, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.game.logged.clear();
        const int32_t nextId = t.Mgr().GetNextTemporaryId();
        const std::optional<int32_t> id = t.Push(L"log line", c.source, c.block, false, c.runNow);
        EXPECT_EQ(t.game.logged, c.runs ? Words{L"line"} : Words{});
        EXPECT_EQ(id, c.queued ? std::optional<int32_t>(nextId) : std::nullopt);
        EXPECT_EQ(t.QueuedIds(), c.queued ? Ids{nextId} : Ids{});
        // A refused line takes no id and makes nobody wait.
        EXPECT_EQ(t.Mgr().GetNextTemporaryId(), c.queued ? nextId + 1 : nextId);
        EXPECT_EQ(t.Mgr().GetParserWithUniqueId_Optional(holder)->waiting_for_temp_parse_ids.size(),
                  c.queued && c.block ? 1u : 0u);
        EXPECT_TRUE(t.game.Main().waiting_for_temp_parse_ids.empty());
        t.Mgr().DropTemporaries();
    }

    EXPECT_TRUE(t.Mgr().unique_script_unlock());
    EXPECT_EQ(t.Frame(), (Ids{0, holder}));
    // Without the lock a line with no source is the base parser's again.
    t.game.logged.clear();
    EXPECT_EQ(t.Push(L"log free", -1, false, false, true), std::nullopt);
    EXPECT_EQ(t.game.logged, Words{L"free"});
}

TEST(UniqueScriptLockTest, AnObjectsEndLineRunsOnlyWhileNobodyHoldsIt)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "not locked");
        TemporaryTestGame t;
        ASSERT_TRUE(t.initialised);
        if (locked) {
            ASSERT_TRUE(t.Mgr().unique_script_lock(0));
        }
        StateObj<sPlain> obj(NType::cg, L"box");
        obj.GetState(NStateGetMethod::PUSH).GetComponent<CNode>()._on_destroy = L"log destroyed";
        // Between frames in play mode the line is queued, with no source.
        EXPECT_TRUE(obj.Destroy());
        EXPECT_EQ(t.QueuedIds(), locked ? Ids{} : Ids{0});
        EXPECT_EQ(t.Mgr().GetNextTemporaryId(), locked ? 0 : 1);
        t.Frame();
        EXPECT_EQ(t.game.logged, locked ? Words{} : Words{L"destroyed"});
    }
}

TEST(UniqueScriptLockTest, TakingItDropsEveryQueuedLineButTheHoldersOwn)
{
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    const int32_t holder = t.PushParser(L"a")->unique_id;
    t.AddScreenspace(L"ss", holder);
    // Queued between frames; the first takes the lock in the walk of the next frame.
    ASSERT_EQ(t.Push(L"unique_script_lock true", holder), 0);
    ASSERT_EQ(t.Push(L"log other", 0, true), 1);  // the main parser waits for it
    ASSERT_EQ(t.Push(L"log nobody", -1), 2);
    ASSERT_EQ(t.Push(L"log gone", 9), 3);
    ASSERT_EQ(t.Push(L"log own", holder), 4);
    ASSERT_EQ(t.game.Main().waiting_for_temp_parse_ids, (std::unordered_set<int32_t>{1}));

    // The walk stops at the line that took the lock; the prune drops the rest but the holder's.
    EXPECT_EQ(t.Frame(), Ids{holder});
    EXPECT_EQ(t.Mgr().unique_script_locked(), holder);
    EXPECT_TRUE(t.game.logged.empty());
    EXPECT_EQ(t.QueuedIds(), Ids{4});
    EXPECT_TRUE(t.game.Main().waiting_for_temp_parse_ids.empty());

    EXPECT_EQ(t.Frame(), Ids{holder});
    EXPECT_EQ(t.game.logged, Words{L"own"});
    EXPECT_EQ(t.Frame(), Ids{holder});
    EXPECT_EQ(t.game.logged, Words{L"own"});
    EXPECT_TRUE(t.QueuedIds().empty());
}

TEST(UniqueScriptLockTest, TheHoldersConditionBranchRunsInsideItsLockedSection)
{
    // Run at once inside the line, or queued (frame work due) and continued at the frame's end.
    for (const bool frameWorkDue : {false, true}) {
        SCOPED_TRACE(frameWorkDue ? "queued" : "at once");
        TemporaryTestGame t("unique_script_lock true\nif 1 log inside\nif 0 log never\nlog after\nwait\n");
        ASSERT_TRUE(t.initialised);
        t.game.Time().frameWorkDue = frameWorkDue;
        t.game.Frames(6);
        EXPECT_EQ(t.Mgr().unique_script_locked(), 0);
        EXPECT_EQ(t.game.logged, (Words{L"inside", L"after"}));
        EXPECT_TRUE(t.game.Main().waiting_for_temp_parse_ids.empty());
    }
}

TEST(UniqueScriptLockTest, ALockWhoseScriptsAboveCannotBeDroppedIsNotKept)
{
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    // A screen space whose base parser has left the stack.
    t.AddScreenspace(L"ghost", 5);
    Testing::CheckCapture log;
    EXPECT_FALSE(t.Mgr().unique_script_lock(5));
    EXPECT_EQ(log.Count("floor_parser_unique_id: 5 not found. invalid state."), 1) << log.Text();
    EXPECT_FALSE(t.Mgr().unique_script_locked());
    EXPECT_EQ(t.Frame(), Ids{0});
}

}  // namespace
}  // namespace zav
