// The unique-script lock: who may take it, who runs while it is held, and that the holder's own
// condition branches still run inside its locked section.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "TemporaryTestGame.h"

namespace zav {
namespace {

using Ids = std::vector<int32_t>;
using Words = std::vector<std::wstring>;
using Testing::TemporaryTestGame;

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

TEST(UniqueScriptLockTest, WhileHeldOnlyTheHolderRunsAndOtherSourcesLinesAreRefused)
{
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    const int32_t holder = t.PushParser(L"a")->unique_id;
    t.AddScreenspace(L"ss", holder);
    t.PushParser(L"b");
    ASSERT_TRUE(t.Mgr().unique_script_lock(holder));
    // Parsers above the holder leave; the one below waits.
    EXPECT_EQ(t.Frame(), Ids{holder});
    EXPECT_EQ(t.Mgr().getParserCount(), 2);

    struct Case {
        int32_t source;
        bool runNow;
        bool runs;
    };
    const Case cases[] = {
        {0, true, false},  // a key trigger of another script
        {0, false, false},
        {holder, true, true},
        {-1, true, true},  // the base parser, which holds the lock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " run now " << c.runNow);
        t.game.logged.clear();
        EXPECT_EQ(t.Push(L"log key", c.source, false, false, c.runNow), std::nullopt);
        EXPECT_EQ(t.game.logged, c.runs ? Words{L"key"} : Words{});
        EXPECT_TRUE(t.QueuedIds().empty());
    }

    EXPECT_TRUE(t.Mgr().unique_script_unlock());
    EXPECT_EQ(t.Frame(), (Ids{0, holder}));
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
