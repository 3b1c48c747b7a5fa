/*
 * Checks a value that keeps a history of entries keyed by parser line, and how that history
 * shrinks when the line moves back. The fixture sets the parser line and the play mode, the value
 * derives its key from them, and the tests compare the stored map, the value read and the number
 * of change notices. Outside play mode a read first drops the entries above the current line; in
 * play mode nothing is dropped. Order matters in each test: the line is set first and the value
 * written or read afterwards, because the key is taken at that moment.
 */
#include "Code/00.Core/LineTrackVar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Support/LineTrackFixture.h"

namespace zav {
namespace {

using Testing::LineTrackFixture;
using History = std::map<int32_t, int>;

// Negative, so it differs from the line * 10 values that Tracked writes, and a read that falls
// back to the default cannot pass for an entry.
constexpr int kDefault = -1;

// A value with entries written on the given lines, each holding line * 10, and a change counter.
struct Tracked {
    LineTrackVar<int> var{kDefault};
    int changes = 0;

    // Leaves the fixture on the last of the given lines, or on its present line if there are none,
    // so a test that needs another line must set it after building this.
    Tracked(LineTrackFixture& fixture, const std::vector<int32_t>& lines)
    {
        for (int32_t line : lines) {
            fixture.SetLine(line);
            var.setCurVal(line * 10);
        }
        // Hooked up after the writes, so the notices of the setup are not counted and changes
        // starts at 0. It captures this, so the Tracked must stay where it is for as long as the
        // value, or a copy of it, can call back.
        var._onChange = [this] { ++changes; };
    }
};

class LineTrackVarTest : public ::testing::Test {
protected:
    LineTrackFixture fixture;
};

TEST_F(LineTrackVarTest, ReadDropsEntriesAboveTheMainParserLine)
{
    const struct {
        int32_t line;
        int expected;
        History left;
        int changes;
    } cases[] = {
        {9, 70, {{3, 30}, {7, 70}}, 1},
        {2, kDefault, {}, 1},  // below every entry: all go, one notice
        {7, 70, {{3, 30}, {7, 70}}, 1},
        {12, 120, {{3, 30}, {7, 70}, {12, 120}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Tracked t(fixture, {3, 7, 12});
        fixture.SetLine(c.line);

        EXPECT_EQ(t.var.getCurVal(), c.expected);
        EXPECT_EQ(t.var.getMap(), c.left);
        EXPECT_EQ(t.changes, c.changes);
        // The read has already trimmed, so a second trim finds nothing, returns false and sends no
        // notice.
        EXPECT_FALSE(t.var.trim());
        EXPECT_EQ(t.changes, c.changes);
    }
}

TEST_F(LineTrackVarTest, EmptyHistoryTrimsToFalseAndCallsNothing)
{
    Tracked t(fixture, {});
    EXPECT_FALSE(t.var.trim());
    EXPECT_EQ(t.var.getCurVal(), kDefault);
    EXPECT_EQ(t.changes, 0);
}

TEST_F(LineTrackVarTest, WithoutAParserLineWritesAreKeyedZero)
{
    const struct {
        const char* setup;
        void (*apply)(LineTrackFixture&);
    } cases[] = {
        {"no parser manager", [](LineTrackFixture& f) { f.RemoveParserMgr(); }},
        {"manager without parsers", [](LineTrackFixture& f) { f.RemoveParsers(); }},
        {"main parser before its first line", [](LineTrackFixture& f) { f.SetLine(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        Tracked t(fixture, {5});
        // Applied after the setup, because the first write needs a working parser to be keyed 5.
        c.apply(fixture);

        EXPECT_EQ(t.var.setCurVal(1), 1);
        // The trim before the read drops the entry written on line 5.
        EXPECT_EQ(t.var.getCurVal(), 1);
        EXPECT_EQ(t.var.getMap(), (History{{0, 1}}));
    }
}

TEST_F(LineTrackVarTest, PlayModeWritesAfterTheTriggerLineAndKeepsEverything)
{
    Tracked t(fixture, {9});
    fixture.SetLine(2);
    fixture.SetGameplayMode(true, 4);

    t.var.setCurVal(50);
    EXPECT_EQ(t.var.getMap(), (History{{5, 50}, {9, 90}}));
    EXPECT_EQ(t.var.getCurVal(), 90);  // the greatest line wins
    EXPECT_FALSE(t.var.trim());
    EXPECT_EQ(t.var.getMap().size(), 2u);
    // The one notice comes from the write. Reading and trimming dropped nothing, although entry 9
    // lies above both lines.
    EXPECT_EQ(t.changes, 1);
}

TEST_F(LineTrackVarTest, PlayerKeepsOneEntryUnderKeyOne)
{
    Tracked t(fixture, {});
    fixture.SetGameplayMode(true, 0);
    for (int32_t line : {3, 40, 1}) {
        fixture.SetLine(line);
        t.var.setCurVal(line);
        t.var.getCurValMod() += 1;
    }
    EXPECT_EQ(t.var.getMap(), (History{{1, 2}}));
}

TEST_F(LineTrackVarTest, TriggerOnTheLastLineDoesNotOverflow)
{
    Tracked t(fixture, {});
    fixture.SetGameplayMode(true, std::numeric_limits<int32_t>::max());
    // The trigger line plus one would not fit in int32_t here, so the key stays at the greatest
    // value.
    t.var.setCurVal(7);
    EXPECT_EQ(t.var.getMap(), (History{{std::numeric_limits<int32_t>::max(), 7}}));
}

TEST_F(LineTrackVarTest, EveryWriteNotifiesAndOneLineKeepsOneEntry)
{
    Tracked t(fixture, {});
    fixture.SetLine(4);
    t.var.setCurVal(1);
    t.var.setCurVal(1);  // unchanged, still a notice
    t.var.setCurVal(2);
    EXPECT_EQ(t.var.getMap(), (History{{4, 2}}));
    EXPECT_EQ(t.changes, 3);
}

TEST_F(LineTrackVarTest, GetCurValModCopiesOncePerLine)
{
    const struct {
        const char* name;
        std::vector<int32_t> lines;
        int32_t line;
        History after;
        int changes;
    } cases[] = {
        {"empty history copies the default", {}, 6, {{6, kDefault}}, 1},
        {"copies the last entry below", {3}, 6, {{3, 30}, {6, 30}}, 1},
        {"a trim that drops entries notifies too", {3, 12}, 6, {{3, 30}, {6, 30}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tracked t(fixture, c.lines);
        fixture.SetLine(c.line);

        // In the third case this sends two notices: one for dropping entry 12, one for adding the
        // copy of entry 3 under key 6.
        int& entry = t.var.getCurValMod();
        EXPECT_EQ(t.var.getMap(), c.after);
        EXPECT_EQ(t.changes, c.changes);

        entry = 99;  // in place: the older entries and the default stay, nobody is told
        EXPECT_EQ(&t.var.getCurValMod(), &entry);
        EXPECT_EQ(t.changes, c.changes);
        EXPECT_EQ(t.var.getCurVal(), 99);
        EXPECT_EQ(t.var.getDefaultVal(), kDefault);
        // The first case has no entry 3, and at() would throw.
        if (!c.lines.empty()) {
            EXPECT_EQ(t.var.getMap().at(3), 30);
        }
    }
}

TEST_F(LineTrackVarTest, AChangeAfterMovingBackLandsInTheLinesOwnEntry)
{
    Tracked t(fixture, {3, 7});
    fixture.SetLine(3);  // moved back: line 7's entry is stale until the next read trims it

    // Entry 7 has to go before the change is made. If 99 were put into it, the next read would
    // trim it and return 30.
    t.var.getCurValMod() = 99;
    EXPECT_EQ(t.var.getCurVal(), 99);
    EXPECT_EQ(t.var.getMap(), (History{{3, 99}}));
}

// Counts the copies a value goes through, so the history stays cheap for large records.
struct CopyCount {
    int copies = 0;
    CopyCount() = default;
    // Adds one to the source's count, so copies of copies add up, while a move passes the count on
    // unchanged.
    CopyCount(const CopyCount& other) : copies(other.copies + 1) {}
    CopyCount(CopyCount&& other) noexcept : copies(other.copies) {}
    CopyCount& operator=(const CopyCount& other)
    {
        copies = other.copies + 1;
        return *this;
    }
    CopyCount& operator=(CopyCount&& other) noexcept
    {
        copies = other.copies;
        return *this;
    }
};

TEST_F(LineTrackVarTest, TemporariesAreMovedAndANewLineCopiesOnce)
{
    LineTrackVar<CopyCount> var;
    fixture.SetLine(1);
    EXPECT_EQ(var.setCurVal(CopyCount{}).copies, 0);
    EXPECT_EQ(var.setCurVal(CopyCount{}).copies, 0);  // onto the existing entry
    EXPECT_EQ(var.reset(CopyCount{}, false).copies, 0);
    fixture.SetLine(2);
    EXPECT_EQ(var.getCurValMod().copies, 1);
}

TEST_F(LineTrackVarTest, ResetReplacesTheDefault)
{
    const struct {
        bool clear;
        int read;
        size_t entries;
        int changes;
    } cases[] = {
        {true, 5, 0u, 1},
        {false, 30, 1u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clear);
        Tracked t(fixture, {3});
        // Clearing drops entry 3, sends a notice and lets the new default show. Without clearing,
        // entry 3 still hides the default, so the read gives 30 and nobody is told.
        EXPECT_EQ(t.var.reset(5, c.clear), 5);
        EXPECT_EQ(t.changes, c.changes);
        EXPECT_EQ(t.var.getDefaultVal(), 5);
        EXPECT_EQ(t.var.getMap().size(), c.entries);
        EXPECT_EQ(t.var.getCurVal(), c.read);
    }
}

TEST_F(LineTrackVarTest, ACopyTrimsWithoutTouchingItsSource)
{
    Tracked t(fixture, {2, 5});
    LineTrackVar<int> copy = t.var;
    fixture.SetLine(3);

    EXPECT_TRUE(copy.trim());
    EXPECT_EQ(copy.getMap(), (History{{2, 20}}));
    EXPECT_EQ(t.var.getMap(), (History{{2, 20}, {5, 50}}));
    EXPECT_EQ(t.changes, 1);  // the copied callback still reaches what it captured
}

// Each way of copying or moving leaves a value that reads and trims its own history: later writes
// to the source's entries never show through.
TEST_F(LineTrackVarTest, CopiesAndMovesReadTheirOwnNewestEntry)
{
    using Make = LineTrackVar<int> (*)(LineTrackVar<int>&);
    const struct {
        const char* name;
        Make make;
    } cases[] = {
        {"copy", [](LineTrackVar<int>& src) { return LineTrackVar<int>(src); }},
        {"copy assign",
         [](LineTrackVar<int>& src) {
             LineTrackVar<int> to(kDefault);
             to = src;
             return to;
         }},
        {"move", [](LineTrackVar<int>& src) { return LineTrackVar<int>(std::move(src)); }},
        {"move assign",
         [](LineTrackVar<int>& src) {
             LineTrackVar<int> to(kDefault);
             to = std::move(src);
             return to;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tracked t(fixture, {2, 5});
        fixture.SetLine(5);
        LineTrackVar<int> made = c.make(t.var);
        // If the new value still pointed into the source's history, the read below would give 555
        // instead of 50.
        t.var.setCurVal(555);  // onto the source's own line-5 entry, or a fresh one after a move

        EXPECT_EQ(made.getCurVal(), 50);
        fixture.SetLine(3);
        EXPECT_EQ(made.getCurVal(), 20);
        EXPECT_EQ(made.getMap(), (History{{2, 20}}));
        fixture.SetLine(5);
        made.setCurVal(51);
        EXPECT_EQ(made.getCurVal(), 51);
    }
}

}  // namespace
}  // namespace zav
