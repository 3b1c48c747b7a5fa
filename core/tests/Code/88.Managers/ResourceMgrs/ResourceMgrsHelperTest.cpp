/*
 * Covers the memory budget: unique names for counted resources, a queue of additions and removals,
 * and the total and per-name entries they produce. Callers on any thread queue changes, and
 * nothing shows in the total until ProcessMemoryCounts applies them. Misuse is not fatal but is
 * recorded as a failed check, which the tests count. Budget and closing flag are global, so the
 * fixture resets both before and after each test.
 */
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/90.Utility/Check.h"
#include "Support/DebugOutputCapture.h"

namespace zav {
namespace {

class BudgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMemoryBudget();
        CoreHelper::CoreVars().gameover = false;
        // The failed check counter runs for the whole process, so tests compare against its value
        // at the start.
        failedChecksBefore = FailedCheckCounts::Total();
    }
    void TearDown() override
    {
        CoreHelper::CoreVars().gameover = false;
        ResetMemoryBudget();
    }
    long NewFailedChecks() const { return FailedCheckCounts::Total() - failedChecksBefore; }

    Testing::DebugOutputCapture debugger;
    long failedChecksBefore = 0;
};

TEST_F(BudgetTest, UniqueNamesCountUpAndRestartOnceNothingIsCounted)
{
    // All names share one counter whatever their prefix, so the second name gets 1 and not 0.
    const std::wstring first = create_unique_resource_name(L"NStream_/a.png");
    const std::wstring second = create_unique_resource_name(L"Texture_/b.png");
    EXPECT_EQ(first, L"NStream_/a.png_0");
    EXPECT_EQ(second, L"Texture_/b.png_1");

    AddMemoryCount(10, first);
    AddMemoryCount(20, second);
    ProcessMemoryCounts();
    RemoveMemoryCount(10, first);
    ProcessMemoryCounts();
    // One name is still counted: the numbering goes on.
    EXPECT_EQ(create_unique_resource_name(L"x"), L"x_2");

    RemoveMemoryCount(20, second);
    ProcessMemoryCounts();
    // The last entry has gone, so no live name can clash and the numbering starts again at 0.
    EXPECT_EQ(create_unique_resource_name(L"y"), L"y_0");
    EXPECT_EQ(NewFailedChecks(), 0);
}

TEST_F(BudgetTest, TheLastNumberRepeatsAndIsReportedEachTime)
{
    // Starts the numbering at its last usable value. It is handed out without advancing, so both
    // calls get the same number and each records a failed check.
    ResetMemoryBudget(4294967294u);
    EXPECT_EQ(create_unique_resource_name(L"a"), L"a_4294967294");
    EXPECT_EQ(create_unique_resource_name(L"b"), L"b_4294967294");
    EXPECT_EQ(NewFailedChecks(), 2);
    EXPECT_NE(debugger.Text().find("ResourceMgrsHelper::create_unique_resource_name reached limit"),
              std::string::npos);
}

TEST_F(BudgetTest, MegabytesAreDecimalWithTheRemainderDropped)
{
    AddMemoryCount(1999999, L"big");
    EXPECT_EQ(GetMemoryUsedBytes(), 0u);  // queued, not yet applied
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes(), 1999999u);
    // 1999999 divided by 1000000 gives 1 with the rest dropped; one more byte makes 2000000 and
    // therefore 2.
    EXPECT_EQ(GetMemoryUsedMB(), 1u);
    AddMemoryCount(1, L"one");
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedMB(), 2u);
}

TEST_F(BudgetTest, AnAdditionAndItsRemovalInOneBatchLeaveNoEntry)
{
    AddMemoryCount(500, L"kept");
    ProcessMemoryCounts();

    // Both changes wait in the same batch and are applied in order, so the removal finds its entry
    // and no check fails.
    AddMemoryCount(300, L"brief");
    RemoveMemoryCount(300, L"brief");
    ProcessMemoryCounts();

    EXPECT_FALSE(FindMemoryCount(L"brief").has_value());
    EXPECT_EQ(FindMemoryCount(L"kept"), 500u);
    EXPECT_EQ(GetMemoryUsedBytes(), 500u);
    EXPECT_EQ(NewFailedChecks(), 0);
}

TEST_F(BudgetTest, RemovalsNeverTakeTheTotalBelowZero)
{
    struct Case {
        const char* what;
        uint64_t added;
        uint64_t removed;
    };
    const Case cases[] = {
        {"equal to the total", 700, 700},
        {"larger than the total", 700, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMemoryBudget();
        AddMemoryCount(c.added, L"n");
        ProcessMemoryCounts();
        RemoveMemoryCount(c.removed, L"n");
        ProcessMemoryCounts();
        EXPECT_EQ(GetMemoryUsedBytes(), 0u);
        EXPECT_FALSE(FindMemoryCount(L"n").has_value());
    }
    EXPECT_EQ(NewFailedChecks(), 0);
}

TEST_F(BudgetTest, BadCountsAreFailedChecks)
{
    // An empty name queues nothing.
    AddMemoryCount(5, L"");
    RemoveMemoryCount(5, L"");
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes(), 0u);
    EXPECT_EQ(NewFailedChecks(), 2);

    // A second addition under a live name: both sizes count, the entry holds the newer one.
    AddMemoryCount(100, L"twice");
    AddMemoryCount(40, L"twice");
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes(), 140u);
    EXPECT_EQ(FindMemoryCount(L"twice"), 40u);
    EXPECT_EQ(NewFailedChecks(), 3);
    EXPECT_NE(debugger.Text().find("AddMemoryCount: twice already exists"), std::string::npos);

    // Removing an unknown name still lowers the total.
    RemoveMemoryCount(30, L"unknown");
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes(), 110u);
    EXPECT_EQ(NewFailedChecks(), 4);
    EXPECT_NE(debugger.Text().find("RemoveMemoryCount: unknown does not exist"), std::string::npos);
}

// Once gameover is set, removals are dropped both when they were queued earlier and when they are
// queued now. The entry of 100 stays and the new 50 is added, giving 150.
TEST_F(BudgetTest, WhileClosingRemovalsChangeNothingAndAdditionsStillCount)
{
    AddMemoryCount(100, L"a");
    ProcessMemoryCounts();
    // Queued before the closing flag, applied after it.
    RemoveMemoryCount(100, L"a");
    CoreHelper::CoreVars().gameover = true;
    RemoveMemoryCount(100, L"a");
    AddMemoryCount(50, L"b");
    ProcessMemoryCounts();

    EXPECT_EQ(FindMemoryCount(L"a"), 100u);
    EXPECT_EQ(FindMemoryCount(L"b"), 50u);
    EXPECT_EQ(GetMemoryUsedBytes(), 150u);
    EXPECT_EQ(NewFailedChecks(), 0);
}

// Four threads queue 200 additions of 3 bytes each, so 2400 bytes are expected. A lost change
// would lower the total, and a name given out twice would record a failed check.
TEST_F(BudgetTest, CountsFromManyThreadsAreAllApplied)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kPerThread; ++i)
                AddMemoryCount(3, create_unique_resource_name(L"t"));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Processed only after all threads are joined, so every addition is already in the queue.
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes(), uint64_t{3} * kThreads * kPerThread);
    EXPECT_EQ(NewFailedChecks(), 0);  // every name was unique
}

}  // namespace
}  // namespace zav
