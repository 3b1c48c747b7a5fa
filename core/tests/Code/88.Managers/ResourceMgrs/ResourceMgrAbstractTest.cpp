/*
 * Exercises the shared behaviour of resource managers through a fake one: finding a resource by
 * path, loading it from a stream, pooling it and reporting failures. The synchronous form loads on
 * the calling thread, while the command form starts a fetch on the loader's worker and tells the
 * caller to wait. A static counter of decodes shows whether a result came from the pool, from
 * cached bytes or from a new load. Loader and manager must exist before a request, and the
 * asynchronous tests also need engine state.
 */
#include "Code/88.Managers/ResourceMgrs/ResourceMgrAbstract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/VNState.h"
#include "Code/89.Misc/Helper_xml.h"
#include "FakeResourceMgr.h"
#include "Support/LogCapture.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::FakeMgr;
using Testing::FakeRes;

// Provides one file that decodes and one, containing the text bad, that the fake resource refuses.
class ResourceMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreHelper::CoreVars(true);
        NHelperXML::ResetFileCachesForTests();
        ResetMemoryBudget();
        // The counter is static and would otherwise carry over from the test before.
        FakeRes::loads = 0;
        game.Write("Data/Images/a.png", "a");
        game.Write("Data/Images/bad.png", "bad");
        loader = std::make_unique<Testing::ScopedStreamLoadMgr>(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        FakeMgr::Create();
        // Lines logged while setting up are dropped, so a test can demand an empty log.
        log.Clear();
    }
    void TearDown() override
    {
        // A test may have destroyed the manager itself, and only the derived fixture creates
        // CoreMgr, so both are checked first.
        if (FakeMgr::Exists())
            FakeMgr::Destroy();
        loader.reset();
        if (CoreMgr::Exists())
            CoreMgr::Destroy();
        CoreHelper::CoreVars(true);
        ResetMemoryBudget();
    }

    // Takes the pool's mutex, because the loader's worker may be adding an entry at the same time.
    static size_t PoolSize()
    {
        FakeMgr& mgr = FakeMgr::GetInstance();
        std::lock_guard<std::mutex> lock(mgr.GetMutex());
        return mgr.GetPool().pool.size();
    }

    // Polls every millisecond and gives up after five seconds, so a stuck worker fails the test
    // instead of hanging it. The steady clock keeps the deadline independent of changes to the
    // system time.
    static bool WaitUntilIdle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!CStreamLoadMgr::GetInstance().IsIdle()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    Testing::LogCapture log;
    std::unique_ptr<Testing::ScopedStreamLoadMgr> loader;
};

TEST_F(ResourceMgrTest, APooledPathGivesTheSameObjectAndIsReadOnce)
{
    FakeMgr& mgr = FakeMgr::GetInstance();
    const auto first = mgr.GetResource(NFilepath(L"Images/a.png"), StreamLifetime::temporary);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->content, "a");
    // Another case and a leading slash still lead to the same key, so nothing is loaded again.
    const auto second = mgr.GetResource(NFilepath(L"/images/A.PNG"), StreamLifetime::temporary);
    EXPECT_EQ(second, first);
    EXPECT_EQ(FakeRes::loads, 1);
    EXPECT_EQ(PoolSize(), 1u);
}

TEST_F(ResourceMgrTest, DontCacheLoadsAnewUnlessTheKeyIsPooled)
{
    FakeMgr& mgr = FakeMgr::GetInstance();
    const NFilepath path(L"Images/a.png");
    // Each request decodes its own object and the pool stays empty.
    const auto one = mgr.GetResource(path, StreamLifetime::dont_cache);
    const auto two = mgr.GetResource(path, StreamLifetime::dont_cache);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_EQ(FakeRes::loads, 2);
    EXPECT_EQ(PoolSize(), 0u);

    // This is the third load, and it is pooled. The dont_cache request after it finds that entry
    // and returns it, so the count stays at 3.
    const auto pooled = mgr.GetResource(path, StreamLifetime::infinite);
    EXPECT_EQ(mgr.GetResource(path, StreamLifetime::dont_cache), pooled);
    EXPECT_EQ(FakeRes::loads, 3);
}

TEST_F(ResourceMgrTest, AFailedLoadLeavesNoEntryAndIsTriedAgain)
{
    FakeMgr& mgr = FakeMgr::GetInstance();
    const NFilepath missing(L"Images/missing.png");
    EXPECT_EQ(mgr.GetResource(missing, StreamLifetime::temporary), nullptr);
    // The beginning and the end of the logged text are matched separately, which leaves what
    // stands between them open.
    EXPECT_EQ(log.Count("\n[GetResource] loadFromStream FAILED. filepath: '/images/missing.png' \n\n\n("), 1);
    EXPECT_EQ(log.Count(":GetResource)"), 1);
    EXPECT_EQ(PoolSize(), 0u);

    // A stream that does not decode fails the same way.
    EXPECT_EQ(mgr.GetResource(NFilepath(L"Images/bad.png"), StreamLifetime::temporary), nullptr);
    EXPECT_EQ(log.Count("loadFromStream FAILED. filepath: '/images/bad.png'"), 1);
    EXPECT_EQ(PoolSize(), 0u);

    // The earlier failure left nothing behind that hides the file, so the same path succeeds once
    // the file exists.
    game.Write("Data/Images/missing.png", "here now");
    const auto found = mgr.GetResource(missing, StreamLifetime::temporary);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->content, "here now");
    EXPECT_EQ(PoolSize(), 1u);
}

TEST_F(ResourceMgrTest, AnUndefinedPathReadsAndLogsNothing)
{
    FakeMgr& mgr = FakeMgr::GetInstance();
    // A default path, an empty one and a lone slash all count as undefined. Both request forms
    // fail at once, without a load or a log line.
    for (const NFilepath& path : {NFilepath(), NFilepath(L""), NFilepath(L"/")}) {
        EXPECT_EQ(mgr.GetResource(path, StreamLifetime::temporary), nullptr);
        EXPECT_EQ(mgr.CommandTriggerFetchResource_IfNeeded(path, StreamLifetime::temporary),
                  CommandResult::failure_error_handled);
    }
    EXPECT_EQ(FakeRes::loads, 0);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ResourceMgrTest, TheExtensionSetsAreExact)
{
    using Set = std::set<std::wstring>;
    EXPECT_EQ(ResourceExtensions::Textures(), (Set{L"png", L"jpg", L"bmp", L"webp"}));
    EXPECT_EQ(ResourceExtensions::Fonts(), (Set{L"ttf", L"otf"}));
    EXPECT_EQ(ResourceExtensions::Audio(), (Set{L"ogg", L"wav", L"mp3", L"flac"}));
    EXPECT_TRUE(ResourceExtensions::TilemapBuffers().empty());
    // Made once.
    EXPECT_EQ(&ResourceExtensions::Fonts(), &FakeMgr::GetInstance().GetSupportedExtensions());
}

// ---- The asynchronous form, with engine state and the fetch on the loader worker ----

class ResourceFetchTest : public ResourceMgrTest {
protected:
    void SetUp() override
    {
        // The base fixture resets the engine variables, so it has to run before the engine state
        // is created.
        ResourceMgrTest::SetUp();
        CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
    }

    Testing::RecordingApp app;
};

TEST_F(ResourceFetchTest, APendingFetchIsPooledOnceTheLoaderIsIdle)
{
    FakeMgr& mgr = FakeMgr::GetInstance();
    const NFilepath path(L"Images/a.png");
    // Nothing is pooled yet, so the caller is told to wait while the worker fetches the file.
    EXPECT_EQ(mgr.CommandTriggerFetchResource_IfNeeded(path, StreamLifetime::temporary),
              CommandResult::async_resource_loading);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(PoolSize(), 1u);
    EXPECT_EQ(FakeRes::loads, 1);

    // No value means there is nothing to wait for: the resource is ready and GetResource returns
    // it without a second decode.
    EXPECT_EQ(mgr.CommandTriggerFetchResource_IfNeeded(path, StreamLifetime::temporary), std::nullopt);
    const auto resource = mgr.GetResource(path, StreamLifetime::temporary);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->content, "a");
    EXPECT_EQ(FakeRes::loads, 1);
}

// Follows one undecodable file through both request forms. A failed decode is remembered for the
// bytes it was made from, so four requests cost one decode, while each command still returns a
// failure.
TEST_F(ResourceFetchTest, BytesThatFailedToDecodeAreDecodedOnceAndEachLaterCommandSaysSo)
{
    FakeMgr& mgr = FakeMgr::GetInstance();
    const NFilepath path(L"Images/bad.png");
    const char* line = "loadFromStream FAILED. filepath: '/images/bad.png'";
    const auto command = [&] { return mgr.CommandTriggerFetchResource_IfNeeded(path, StreamLifetime::temporary); };
    // Decoded here, so the line is logged on this thread; asked again, nothing more is said.
    for (int request = 0; request < 2; ++request)
        EXPECT_EQ(mgr.GetResource(path, StreamLifetime::temporary), nullptr);
    EXPECT_EQ(log.Count(line), 1);
    // The first command after the decode fails at once: the line was just said.
    EXPECT_EQ(command(), CommandResult::failure_error_handled);
    EXPECT_EQ(log.Count(line), 1);
    // A later command is told again, without a decode.
    EXPECT_EQ(command(), CommandResult::failure_error_handled);
    EXPECT_EQ(log.Count(line), 2);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(FakeRes::loads, 1);

    // Bytes read anew are decoded anew.
    game.Write("Data/Images/bad.png", "mended");
    // The cached bytes must go first, otherwise the mended file on disk would not be read. Both
    // the loader and the manager are told to let go.
    CStreamLoadMgr::GetInstance().ReleaseUnused(true);
    mgr.ReleaseUnused(true);
    // The bytes have to be fetched again, so the command reports loading and not the old failure.
    // The second decode succeeds.
    EXPECT_EQ(command(), CommandResult::async_resource_loading);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(FakeRes::loads, 2);
    EXPECT_EQ(command(), std::nullopt);
}

TEST_F(ResourceFetchTest, ACallbackAfterTheManagerWentDoesNothing)
{
    CStreamLoadMgr& streams = CStreamLoadMgr::GetInstance();
    // Holds the single worker, so the manager's fetch waits behind it.
    std::promise<void> go;
    // A shared future can be copied into the callback below, which a plain future cannot. If an
    // assertion leaves the test early, destroying the promise also ends the wait, so the worker is
    // not blocked forever.
    std::shared_future<void> goSignal = go.get_future().share();
    game.Write("Data/Images/blocker.png", "b");
    ASSERT_EQ(streams.TriggerFetchResource_IfNeeded(NFilepath(L"Images/blocker.png"), [goSignal] { goSignal.wait(); }),
              CStreamLoadMgr::TriggerResult::pending);

    EXPECT_EQ(FakeMgr::GetInstance().CommandTriggerFetchResource_IfNeeded(NFilepath(L"Images/a.png"),
                                                                          StreamLifetime::temporary),
              CommandResult::async_resource_loading);
    // The manager's fetch is still queued behind the blocker, so its callback is certain to run
    // after the manager has gone.
    FakeMgr::Destroy();
    go.set_value();
    ASSERT_TRUE(WaitUntilIdle());
    // The callback found no manager and decoded nothing.
    EXPECT_EQ(FakeRes::loads, 0);
    // The stream itself was fetched and cached.
    EXPECT_TRUE(streams.get_stream_from_cache(NFilepath(L"Images/a.png")));
}

}  // namespace
}  // namespace zav
