// Temporaries: when a pushed line runs at once and when it is queued, how the queue is walked and
// pruned, and that every way of dropping a queued line releases what it held.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ObjMgr/LocationLock.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "TemporaryTestGame.h"

namespace zav {
namespace {

using Ids = std::vector<int32_t>;
using Words = std::vector<std::wstring>;
using Testing::TemporaryTestGame;

// Each row fixes the state around a push and says whether the line runs immediately or waits.
// Inside a parser's line with nothing in the way it runs and yields no id. Due frame work or a
// held location lock sends it to the queue. Between frames it is queued even when nothing is due,
// unless run-now is set, which wins over both obstacles.
TEST(TemporaryPushTest, ALineRunsAtOnceWhenSafeAndIsQueuedOtherwise)
{
    struct Case {
        const char* name;
        bool gameplay;
        bool frameWorkDue;
        bool fromParsersLine;  // pushed by a command of the main script, else between frames
        bool locationLockHeld;
        bool runNow;
        bool queued;
    };
    const Case cases[] = {
        {"inside a line, nothing due", true, false, true, false, false, false},
        {"inside a line, frame work due", true, true, true, false, false, true},
        {"inside a line, location lock held", true, false, true, true, false, true},
        {"between frames", true, false, false, false, false, true},
        {"between frames, run now (a key trigger)", true, true, false, true, true, false},
        {"outside gameplay mode", false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game per row keeps ids comparable: the first queued line gets id 0 each time. The
        // trailing wait is there so that the script does not run on past pushtemp.
        TemporaryTestGame t("pushtemp\nwait\n");
        ASSERT_TRUE(t.initialised);
        CoreHelper::CoreVars().gameplaymode = c.gameplay;
        t.game.Time().frameWorkDue = c.frameWorkDue;
        std::optional<LocationLock::Handle> lock;
        if (c.locationLockHeld)
            lock = LocationLock::Create(L"test");
        t.pending = TemporaryTestGame::Temporary(L"log t", 0);

        // The log cannot tell the two outcomes apart here, since the line has run by the end of
        // the frame either way. The returned id and the entry still in the queue do, because a
        // finished line is removed only by a later prune.
        if (c.fromParsersLine) {
            // The queued line runs at the end of the same frame.
            t.Frame();
            EXPECT_EQ(t.pushed, c.queued ? std::optional<int32_t>(0) : std::nullopt);
            EXPECT_EQ(t.game.logged, Words{L"t"});
            EXPECT_EQ(t.QueuedIds(), c.queued ? Ids{0} : Ids{});
            continue;
        }
        // No frame follows this push, so a queued line has logged nothing yet, while a line
        // without an id must already have logged "t".
        const std::optional<int32_t> id = t.Mgr().PushParseInfo_temporary(t.pending, c.runNow);
        EXPECT_EQ(id, c.queued ? std::optional<int32_t>(0) : std::nullopt);
        EXPECT_EQ(t.game.logged, c.queued ? Words{} : Words{L"t"});
        EXPECT_EQ(t.QueuedIds(), c.queued ? Ids{0} : Ids{});
    }
}

TEST(TemporaryPushTest, AQueuedLineRunsAtTheFrameEndAndHoldsItsSourceUntilTheNextPrune)
{
    TemporaryTestGame t("pushtemp\nlog after\nwait\n");
    ASSERT_TRUE(t.initialised);
    t.game.Time().frameWorkDue = true;
    // The last argument makes the source wait for the line, so "log after" may not run in the same
    // frame.
    t.pending = TemporaryTestGame::Temporary(L"log t", 0, true);

    t.Frame();
    EXPECT_EQ(t.pushed, 0);
    // The main script stopped behind its line; the line itself ran after the parsers.
    EXPECT_EQ(t.game.logged, Words{L"t"});
    // One line, pushtemp, has been read. The finished entry stays queued and the main script still
    // waits for id 0, so being finished does not by itself release the source.
    EXPECT_EQ(t.game.Main().readlineno, 1);
    EXPECT_TRUE(t.Mgr().Exists_ParseInfo_temporary(0));
    EXPECT_EQ(t.game.Main().waiting_for_temp_parse_ids, (std::unordered_set<int32_t>{0}));

    t.Frame();
    EXPECT_FALSE(t.Mgr().Exists_ParseInfo_temporary(0));
    EXPECT_TRUE(t.game.Main().waiting_for_temp_parse_ids.empty());
    EXPECT_EQ(t.game.logged, (Words{L"t", L"after"}));
}

TEST(TemporaryPushTest, AnUnfinishedLineGoesOnFromItsCommandAndIdsStartAgainOnceTheQueueIsEmpty)
{
    // Three ids are handed out, 0 to 2, and each line ends differently: the first finishes in one
    // frame, the second stays for good, the third needs two frames.
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    EXPECT_EQ(t.Push(L"log a", 0), 0);
    EXPECT_EQ(t.Push(L"fetch | log never", 0), 1);  // never finishes
    EXPECT_EQ(t.Push(L"log b | rerun | log c", 0), 2);

    t.Frame();
    EXPECT_EQ(t.game.logged, (Words{L"a", L"b"}));
    t.Frame();
    // The first line was pruned; the third went on after its rerun and not from its start.
    EXPECT_EQ(t.game.logged, (Words{L"a", L"b", L"c"}));
    EXPECT_EQ(t.QueuedIds(), (Ids{1, 2}));
    // The third line finished in the previous frame, so this frame's prune removes id 2 and leaves
    // the fetch line alone. The next push then gets 1 + 1 = 2, so an id can be used again while
    // older lines are still queued.
    t.Frame();
    EXPECT_EQ(t.QueuedIds(), Ids{1});
    EXPECT_EQ(t.Push(L"log d", 0), 2);  // one above the highest queued id

    t.Mgr().DropTemporaries();
    t.Frame();
    EXPECT_EQ(t.Push(L"log e", 0), 0);
}

TEST(TemporaryPushTest, SavesNeverBlockAndBreakpointsAlwaysBlock)
{
    // callerBlocks is what the push asks for; the two fields after it are what the queued entry
    // must hold. The save rows ask to block and are overruled, the breakpoint and SystemError rows
    // do not ask and block anyway, and the two log rows show that other commands keep the caller's
    // choice. Words after the command do not change the outcome.
    struct Case {
        std::wstring line;
        bool callerBlocks;
        bool blocks;
        bool excludedFromSave;
    };
    const Case cases[] = {
        {L"save 3", true, false, true},
        {L"quickSave slot note", true, false, true},
        {L"breakpoint", false, true, false},
        {L"SystemError oops", false, true, false},
        {L"log x", true, true, false},
        {L"log x", false, false, false},
    };
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        const std::optional<int32_t> id = t.Push(c.line, 0, c.callerBlocks);
        ASSERT_TRUE(id);
        // This refers to the entry inside the queue, so it has to be read before DropTemporaries
        // removes that entry at the end of the pass.
        const ParseInfo_temporary& queued = t.Mgr().GetTemporaries().back();
        EXPECT_EQ(queued.block_source_parser_until_finished, c.blocks);
        EXPECT_EQ(queued.exclude_from_save, c.excludedFromSave);
        EXPECT_EQ(t.game.Main().waiting_for_temp_parse_ids.count(*id), c.blocks ? 1u : 0u);
        t.Mgr().DropTemporaries();
    }
}

// The suspension counts from the push, before any frame has run. Frame one spends itself on the
// rerun and frame two logs "suspending", yet parsers 0 and 1 and the plain line stay held through
// both, as the finished entry is pruned only at the start of frame three.
TEST(TemporaryWalkTest, ASuspendingLineHoldsEveryParserAndTheLinesWithoutTheFlag)
{
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    t.PushParser(L"a");
    t.Push(L"log plain", 0);
    t.Push(L"rerun | log suspending", 0, false, true);
    EXPECT_EQ(t.Mgr().GetParsersSuspended(), 1);

    EXPECT_EQ(t.Frame(), Ids{});
    EXPECT_EQ(t.Frame(), Ids{});
    EXPECT_EQ(t.game.logged, Words{L"suspending"});
    EXPECT_EQ(t.QueuedIds(), (Ids{0, 1}));
    // The suspending line is pruned: the parsers and the held line run again.
    EXPECT_EQ(t.Frame(), (Ids{0, 1}));
    EXPECT_EQ(t.game.logged, (Words{L"suspending", L"plain"}));
    EXPECT_EQ(t.Mgr().GetParsersSuspended(), 0);
}

TEST(TemporaryWalkTest, ALineThatTakesTheLockStopsTheWalk)
{
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    t.PushParser(L"a");
    t.Push(L"log first", 1);
    t.Push(L"unique_script_lock true", 0);
    t.Push(L"log holder later", 0);
    t.Push(L"log other later", 1);

    t.Frame();
    EXPECT_EQ(t.game.logged, Words{L"first"});
    // The value compared is the holder's id, so 0 means the main parser and not "unlocked".
    EXPECT_EQ(t.Mgr().unique_script_locked(), 0);
    // Only the holder's own unfinished line outlives the lock.
    EXPECT_EQ(t.QueuedIds(), Ids{2});
    t.Frame();
    EXPECT_EQ(t.game.logged, (Words{L"first", L"holder later"}));
}

TEST(TemporaryDropTest, EveryDropReleasesTheSourcesWaitAndTheSuspension)
{
    // The source is kept beside the id because the wait is stored in the source parser, not in the
    // queued line. The id is optional so that a refused push stops the case before anything is
    // dropped.
    struct Queued {
        int32_t source;
        std::optional<int32_t> id;
    };
    struct Case {
        const char* name;
        // Queues a line that blocks its source and suspends the parsers; then the drop happens.
        std::function<Queued(TemporaryTestGame&)> setUp;
        std::function<void(TemporaryTestGame&)> drop;
    };
    const Case cases[] = {
        {"the per-frame prune of a finished line",
         [](TemporaryTestGame& t) { return Queued{0, t.Push(L"log x", 0, true, true)}; },
         [](TemporaryTestGame& t) { t.game.Frames(2); }},
        {"the prune outside gameplay mode",
         [](TemporaryTestGame& t) {
             // Outside gameplay mode a line that finishes is never queued, but fetch does not
             // finish and so still gets an id. The prune must then remove it although it is
             // unfinished.
             CoreHelper::CoreVars().gameplaymode = false;
             return Queued{0, t.Push(L"fetch", 0, true, true)};
         },
         [](TemporaryTestGame& t) { t.Mgr().PruneTemporaries(CParserMgr::PruneMode::finished); }},
        {"the prune on taking the lock",
         [](TemporaryTestGame& t) {
             // The main parser stays below the lock holder, so its wait outlives the lock.
             t.AddScreenspace(L"ss", t.PushParser(L"a")->unique_id);
             // This line needs the suspend flag itself. The fetch line pushed next suspends
             // everything without the flag and never finishes, so an unflagged lock line would
             // never get its turn.
             t.Push(L"unique_script_lock true", 1, false, true);
             return Queued{0, t.Push(L"fetch", 0, true, true)};
         },
         [](TemporaryTestGame& t) {
             t.Frame();
             // Without this check the case could pass through some other kind of drop.
             EXPECT_EQ(t.Mgr().unique_script_locked(), 1);
         }},
        {"the return to the main script",
         [](TemporaryTestGame& t) {
             CoreHelper::CoreVars().gameplaymode = false;
             // Gives the return something to pop. The fetch line belongs to the main parser, which
             // stays, so its wait has to be cleared and does not simply vanish with its owner.
             t.PushParser(L"a");
             return Queued{0, t.Push(L"fetch", 0, true, true)};
         },
         [](TemporaryTestGame& t) { EXPECT_TRUE(t.Mgr().pop_to_MainParser()); }},
        {"the return to a screen space",
         [](TemporaryTestGame& t) {
             const int32_t base = t.PushParser(L"a")->unique_id;
             t.AddScreenspace(L"ss", base);
             t.PushParser(L"b");
             // The line comes from the screen space's own base parser, which survives when the
             // parser above it is popped.
             return Queued{base, t.Push(L"fetch", base, true, true)};
         },
         [](TemporaryTestGame& t) { EXPECT_TRUE(t.Mgr().pop_all_parsers_above_screenspace(L"ss")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryTestGame t;
        ASSERT_TRUE(t.initialised);
        const Queued queued = c.setUp(t);
        ASSERT_TRUE(queued.id);
        const int32_t id = *queued.id;
        // Looks the source up again on each call and returns a copy of its set, so the result
        // after the drop is current. The source must still be on the stack, which is why each case
        // gives the line to a parser that outlives the drop.
        auto waits = [&] { return t.Mgr().GetParserWithUniqueId_Optional(queued.source)->waiting_for_temp_parse_ids; };
        // Both effects must be present first, or the zeros expected after the drop would prove
        // nothing. The suspension reads 1 even in the lock case, where two queued lines ask for
        // it.
        ASSERT_EQ(waits().count(id), 1u);
        ASSERT_EQ(t.Mgr().GetParsersSuspended(), 1);

        c.drop(t);
        EXPECT_FALSE(t.Mgr().Exists_ParseInfo_temporary(id));
        EXPECT_EQ(waits().count(id), 0u);
        EXPECT_EQ(t.Mgr().GetParsersSuspended(), 0);
    }
}

TEST(TemporaryMendedTest, ABlockingLineWithoutItsSourceIsRefusedWithoutSideEffects)
{
    TemporaryTestGame t;
    ASSERT_TRUE(t.initialised);
    Testing::CheckCapture capture;
    // No parser has id 7. The push asks for both a wait and a suspension, so a refusal that came
    // too late would leave the parsers suspended with no line to release them.
    EXPECT_EQ(t.Push(L"log x", 7, true, true), std::nullopt);
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_TRUE(t.QueuedIds().empty());
    EXPECT_EQ(t.Mgr().GetParsersSuspended(), 0);
    EXPECT_EQ(t.Mgr().GetNextTemporaryId(), 0);

    // A source that has gone is refused even though the base parser stood in for it.
    EXPECT_EQ(t.Push(L"breakpoint", 7), std::nullopt);
    // Still id 0: neither refused push used one up. The frame that follows shows the main parser
    // running, so it was not made to wait for the breakpoint either.
    EXPECT_EQ(t.Push(L"log y", 0), 0);
    EXPECT_EQ(t.Frame(), Ids{0});
    EXPECT_EQ(t.game.logged, Words{L"y"});
}

}  // namespace
}  // namespace zav
