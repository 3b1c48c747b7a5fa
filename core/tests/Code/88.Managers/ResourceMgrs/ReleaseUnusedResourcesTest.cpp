/*
 * Checks when unused resources are released: automatically once counted memory passes a bound, or
 * on request through a table of release callbacks. Memory changes are queued and then processed,
 * and passing the bound makes the table's owners drop what only their pools hold. The tests watch
 * this through weak pointers to pooled resources, the byte totals and the text on two console
 * channels. Budget, engine variables and release table are global, so the fixture resets or
 * rebuilds them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "FakeResourceMgr.h"
#include "Platform/Console.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::FakeMgr;
using Testing::FakeRes;

// Megabytes are decimal here, so this value is the 100 mbs shown in the expected messages.
constexpr uint64_t kBound = 100000000;

// Engine state with a bound of 100 megabytes, the calling thread as the core thread and a fake
// manager in the fonts' place of the release table. Plain and error entries are kept apart.
class ReleaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreHelper::CoreVars(true);
        ResetMemoryBudget();
        auto& vars = CoreHelper::CoreVars();
        // Releasing works only on the thread named here; a request from another thread does
        // nothing, as a test below shows.
        vars.core_thread_id = std::this_thread::get_id();
        // Type 2 releases by itself when the bound is passed. The tests below also use type 1,
        // which releases nothing, and type 0, which waits for a request.
        vars.sys_memory_management_type = 2;
        CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
        CoreHelper::SysVars().releaseUnusedMemoryAutoBound.setCurVal(kBound);
        FakeMgr::Create();
    }
    void TearDown() override
    {
        FakeMgr::Destroy();
        CoreMgr::Destroy();
        CoreHelper::CoreVars(true);
        ResetMemoryBudget();
    }

    // A resource held only by the pool, counting the given bytes once the counts are processed.
    static std::weak_ptr<FakeRes> PoolOnly(const std::wstring& key, uint64_t bytes)
    {
        auto resource = std::make_shared<FakeRes>();
        if (bytes)
            resource->Count(bytes);
        // The local shared pointer ends with this function, which leaves the pool as the sole
        // owner. The weak pointer handed back therefore expires exactly when the pool drops its
        // entry.
        FakeMgr& mgr = FakeMgr::GetInstance();
        std::lock_guard<std::mutex> lock(mgr.GetMutex());
        mgr.GetPool().pool[key] = {resource, StreamLifetime::temporary};
        return resource;
    }

    // Adding and removing only queue a change. Processing follows at once, so any release and its
    // reports have happened when this returns.
    static void Apply(uint64_t bytes, const std::wstring& source, bool add = true)
    {
        if (add)
            AddMemoryCount(bytes, source);
        else
            RemoveMemoryCount(bytes, source);
        ProcessMemoryCounts();
    }

    // Empties the buffers but keeps the redirects in place, so the next step's output can be
    // compared alone.
    void ClearLog()
    {
        plain.str({});
        errors.str({});
    }

    Testing::RecordingApp app;
    // The streams are declared before the redirects that write to them. Members are destroyed in
    // reverse order, so the redirects end while their targets still exist.
    std::ostringstream plain;
    std::ostringstream errors;
    Console::Redirect plainRedirect{Console::Channel::debug, plain};
    Console::Redirect errorRedirect{Console::Channel::error, errors};
};

const std::string kReached = "releaseUnusedMemoryAutoBound: 100 mbs reached.";
const std::string kReleasing = "\nRelease_UnusedResources.\n";
// The 50 is 50000001 bytes in whole megabytes: the 100000001 that passed the bound, less the
// 50000000 released.
const std::string kDropped =
    "releaseUnusedMemoryAutoBound: over bound: 100 mbs.\nmemory dropped to safe levels after releasing unused. "
    "(current: 50 mbs)";
const std::string kStillOver =
    "releaseUnusedMemoryAutoBound: over bound: 100 mbs.\ncould not release back to safe levels! can go wrong!";

// Counts 50000000 in the pool and 50000000 outside it, which is exactly the bound, then goes one
// byte over. The later steps have nothing left to release and so show how reports alternate
// between the error and plain channels.
TEST_F(ReleaseTest, TheBoundReleasesOnceItIsPassedAndWarnsOncePerExcursion)
{
    const auto pooled = PoolOnly(L"/fonts/a.ttf", 50000000);
    ProcessMemoryCounts();

    // Exactly at the bound: nothing happens.
    Apply(50000000, L"a");
    EXPECT_EQ(GetMemoryUsedBytes(), kBound);
    EXPECT_FALSE(pooled.expired());
    EXPECT_EQ(plain.str(), "");
    EXPECT_EQ(errors.str(), "");

    // One byte more: released, and the release counts at once although its removal is only queued.
    Apply(1, L"b");
    EXPECT_TRUE(pooled.expired());
    const std::string log = plain.str();
    const size_t reached = log.find(kReached);
    ASSERT_NE(reached, std::string::npos);
    // Searching from the first message's position also proves the order: the bound is reported
    // before the release starts.
    EXPECT_NE(log.find(kReleasing, reached), std::string::npos);
    EXPECT_EQ(errors.str(), kDropped + "\n");
    EXPECT_FALSE(IsMemoryAutoBoundExceeded());

    struct Step {
        uint64_t bytes;
        const wchar_t* source;
        bool add;
        const char* plainReport;  // null: no report
        const char* errorReport;
    };
    const std::string stillOverLine = kStillOver + "\n";
    // The total starts at 50000001. The first step makes it 110000001, which is over the bound,
    // and the second takes it back. The third makes it 50000002, and the last 110000002, over once
    // more.
    const Step steps[] = {
        // Still over after releasing: the second report in a row is plain.
        {60000000, L"c", true, kStillOver.c_str(), nullptr},
        {60000000, L"c", false, nullptr, nullptr},
        // An addition within the bound ends the excursion...
        {1, L"d", true, nullptr, nullptr},
        // ...so the next report is an error again.
        {60000000, L"e", true, nullptr, stillOverLine.c_str()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << NHelper::ws2s(step.source) << (step.add ? " added" : " removed"));
        ClearLog();
        Apply(step.bytes, step.source, step.add);
        // The plain channel may carry other lines, so it is only searched, while the error channel
        // must match exactly, line end included.
        EXPECT_EQ(plain.str().find(kStillOver) != std::string::npos, step.plainReport != nullptr);
        EXPECT_EQ(errors.str(), step.errorReport ? step.errorReport : "");
    }
    EXPECT_TRUE(IsMemoryAutoBoundExceeded());
    // The total is still over the bound, but outside gameplay mode it does not count as exceeded.
    CoreHelper::CoreVars().gameplaymode = false;
    EXPECT_FALSE(IsMemoryAutoBoundExceeded());
}

TEST_F(ReleaseTest, ASuccessfulReleaseInThePlayerCanBeReportedPlain)
{
    auto& vars = CoreHelper::CoreVars();
    vars.app_type = 1;
    // With app_type 1 and this flag off, the message about a successful release goes to the plain
    // channel and the error channel stays empty.
    vars.memory_auto_release_display_error = false;
    PoolOnly(L"/fonts/a.ttf", 50000000);
    ProcessMemoryCounts();
    Apply(50000001, L"a");
    EXPECT_NE(plain.str().find(kDropped), std::string::npos);
    EXPECT_EQ(errors.str(), "");
}

TEST_F(ReleaseTest, NothingIsReleasedWhenReleasingIsOffOrFromAnotherThread)
{
    // Zero bytes leaves the budget untouched, so only the pool's hold on the resource matters
    // here.
    const auto pooled = PoolOnly(L"/fonts/a.ttf", 0);

    // Even a forced release is ignored on a thread other than the core thread. Joining before the
    // check makes sure the attempt is over.
    std::thread worker([] { Release_UnusedResources(true); });
    worker.join();
    EXPECT_FALSE(pooled.expired());

    // Type 1 blocks both ways: the forced request, and then the automatic release although the
    // total is one byte over the bound.
    CoreHelper::CoreVars().sys_memory_management_type = 1;
    Release_UnusedResources(true);
    Apply(kBound + 1, L"big");
    EXPECT_FALSE(pooled.expired());
    EXPECT_FALSE(IsMemoryAutoBoundExceeded());
    EXPECT_EQ(plain.str(), "");
    EXPECT_EQ(errors.str(), "");

    // Type 0 releases on request only.
    CoreHelper::CoreVars().sys_memory_management_type = 0;
    // The total is now 100000002, yet passing the bound releases nothing by itself with type 0.
    Apply(1, L"more");
    EXPECT_FALSE(pooled.expired());
    Release_UnusedResources(false);
    EXPECT_TRUE(pooled.expired());
}

TEST_F(ReleaseTest, TheTableIsAskedInItsOrderAndKeepsANewerOwnersEntry)
{
    std::vector<int> order;
    // The fake manager holds the fonts' place; the others get recorders.
    int owners[5] = {};
    const ReleaseSlot slots[] = {ReleaseSlot::tilemaps, ReleaseSlot::audio, ReleaseSlot::buffers,
                                 ReleaseSlot::textures};
    for (const ReleaseSlot slot : slots)
        SetReleaseEntry(slot, &owners[static_cast<int>(slot)],
                        [&order, slot](bool) { order.push_back(static_cast<int>(slot)); });
    // Setting an entry replaces the one the fake manager had put in this slot.
    SetReleaseEntry(ReleaseSlot::fonts, &owners[2], [&order](bool) { order.push_back(2); });
    // The older fake manager going does not take the newer owner's entry.
    FakeMgr::Destroy();
    FakeMgr::Create();
    // The new fake manager has taken the fonts' slot, so the recorder is set again. It is the last
    // one registered but is expected third, which shows that the table's order decides and not the
    // order of registration.
    SetReleaseEntry(ReleaseSlot::fonts, &owners[2], [&order](bool) { order.push_back(2); });
    // This address does not own the fonts' slot, so the call must leave the entry alone.
    RemoveReleaseEntry(ReleaseSlot::fonts, &owners[0]);

    Release_UnusedResources(false);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

    // The recorders refer to the local order vector, so they must leave the table before the test
    // returns.
    for (const ReleaseSlot slot : slots)
        RemoveReleaseEntry(slot, &owners[static_cast<int>(slot)]);
    RemoveReleaseEntry(ReleaseSlot::fonts, &owners[2]);
    order.clear();
    Release_UnusedResources(false);
    EXPECT_TRUE(order.empty());
}

// Released sizes count once: the total stays the running sum of what is still counted.
TEST_F(ReleaseTest, TheTotalStaysTheTablesSumAfterARelease)
{
    NHelperXML::ResetFileCachesForTests();
    Testing::TempGameDir game;
    Testing::TempGameDir write;
    game.Write("Data/Fonts/res.ttf", "size:2000000");
    game.Write("Data/Images/big.png", std::string(1000000, 'x'));
    Testing::ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());

    // The returned pointer is dropped right away, so only the pool still holds this resource.
    ASSERT_TRUE(FakeMgr::GetInstance().GetResource(NFilepath(L"Fonts/res.ttf"), StreamLifetime::temporary));
    // Held to the end of the test, so the release must spare this stream and its 1000000 bytes.
    const auto held = loader.Get().get_stream_createIfNone(NFilepath(L"Images/big.png"));
    ASSERT_TRUE(held);
    ProcessMemoryCounts();
    // Strictly more than the two sizes together, because the small font file's own stream is
    // counted as well.
    ASSERT_GT(GetMemoryUsedBytes(), 3000000u);

    Release_UnusedResources(false);
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedMB(), 1u);
    EXPECT_EQ(GetMemoryUsedBytes(), GetMemoryTableSum());
    // Exactly the held image is left: the font resource and the stream it was read from are both
    // gone, and neither was subtracted twice.
    EXPECT_EQ(GetMemoryUsedBytes(), 1000000u);
}

}  // namespace
}  // namespace zav
