/*
 * Tests the pool that maps a normalised path to a shared resource and its lifetime. Whether an
 * entry may go depends on the use count: a count above one means somebody outside the pool still
 * holds the resource. Releasing, printing and erasing take the mutex from the caller, while the
 * tests fill the map directly because no other thread is involved.
 */
#include "Code/88.Managers/ResourceMgrs/ResourcePool.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "Support/LogCapture.h"

namespace zav {
namespace {

TEST(ResourcePoolTest, ReleaseKeepsWhatOthersHoldAndInfiniteEntriesUnlessForced)
{
    // One combination of lifetime, outside holder and force, with the expected fate of the entry.
    struct Case {
        StreamLifetime lifetime;
        bool heldElsewhere;
        bool force;
        bool kept;
    };
    // All eight combinations are listed. Force changes the result only for an infinite entry that
    // nobody else holds; a held entry stays in every case.
    const Case cases[] = {
        {StreamLifetime::temporary, false, false, false}, {StreamLifetime::temporary, false, true, false},
        {StreamLifetime::temporary, true, false, true},   {StreamLifetime::temporary, true, true, true},
        {StreamLifetime::infinite, false, false, true},   {StreamLifetime::infinite, false, true, false},
        {StreamLifetime::infinite, true, false, true},    {StreamLifetime::infinite, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lifetime " << static_cast<int>(c.lifetime) << " held "
                                          << c.heldElsewhere << " force " << c.force);
        std::mutex mutex;
        ResourcePool<int> pool;
        auto resource = std::make_shared<int>(7);
        // A weak pointer does not raise the use count, so watching the resource cannot keep it in
        // the pool.
        std::weak_ptr<int> watch = resource;
        pool.pool[L"/images/a.png"] = {resource, c.lifetime};
        pool.pool[L"/images/empty.png"] = {nullptr, StreamLifetime::temporary};
        if (!c.heldElsewhere)
            resource.reset();

        pool.releaseUnused(c.force, mutex);
        EXPECT_EQ(pool.pool.count(L"/images/a.png"), c.kept ? 1u : 0u);
        // Kept only by a holder outside the pool, or by the pool itself.
        EXPECT_EQ(watch.expired(), !c.kept && !c.heldElsewhere);
        // An entry without a resource always goes.
        EXPECT_EQ(pool.pool.count(L"/images/empty.png"), 0u);
        // The release must have given the mutex back, otherwise later users of the pool would
        // block.
        EXPECT_TRUE(mutex.try_lock());
        mutex.unlock();
    }

    // An outside holder letting go: the next release drops the entry.
    std::mutex mutex;
    ResourcePool<int> pool;
    auto held = std::make_shared<int>(1);
    pool.pool[L"/bgm/a.ogg"] = {held, StreamLifetime::temporary};
    // Even a forced release leaves the entry while held still points to the resource.
    pool.releaseUnused(true, mutex);
    ASSERT_EQ(pool.pool.size(), 1u);
    held.reset();
    pool.releaseUnused(false, mutex);
    EXPECT_TRUE(pool.pool.empty());
}

TEST(ResourcePoolTest, PrintPoolShowsEntriesWithTheirUseCount)
{
    std::mutex mutex;
    ResourcePool<int> pool;
    {
        // This capture ends with the block, so the one below starts without the line about the
        // empty pool.
        Testing::LogCapture log;
        pool.printPool(mutex);
        EXPECT_EQ(log.Text(), "[ResourcePool::printPool] pool empty\n");
    }
    auto other = std::make_shared<int>(2);
    pool.pool[L"/images/only.png"] = {std::make_shared<int>(1), StreamLifetime::temporary};
    pool.pool[L"/images/shared.png"] = {other, StreamLifetime::infinite};
    Testing::LogCapture log;
    pool.printPool(mutex);
    // A count of 1 is the pool alone and 2 is the pool plus the outside pointer, so printing must
    // not count a copy of its own.
    EXPECT_EQ(log.Count("[ResourcePool::printPool] pool contents. name:'/images/only.png' use_count:1"), 1);
    EXPECT_EQ(log.Count("[ResourcePool::printPool] pool contents. name:'/images/shared.png' use_count:2"), 1);
    EXPECT_EQ(log.Count("pool empty"), 0);
}

TEST(ResourcePoolTest, EraseRemovesOnlyThatEntry)
{
    std::mutex mutex;
    ResourcePool<int> pool;
    auto held = std::make_shared<int>(1);
    pool.pool[L"/images/a.png"] = {held, StreamLifetime::temporary};
    pool.pool[L"/images/b.png"] = {std::make_shared<int>(2), StreamLifetime::infinite};

    // Erasing a path that is not in the pool changes nothing.
    pool.erase(NFilepath(L"Images/missing.png"), mutex);
    EXPECT_EQ(pool.pool.size(), 2u);

    // The backslash, the capitals and the missing leading slash are normalised, so this finds
    // /images/a.png.
    pool.erase(NFilepath(L"Images\\A.png"), mutex);
    EXPECT_EQ(pool.pool.size(), 1u);
    EXPECT_EQ(pool.pool.count(L"/images/b.png"), 1u);
    // The pool gave up its share, and the outside holder still owns the resource.
    EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace zav
