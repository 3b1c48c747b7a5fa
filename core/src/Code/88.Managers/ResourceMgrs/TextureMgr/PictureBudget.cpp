/*
 * Keeps one process-wide count of bytes taken by pictures and refuses a share that would pass the
 * bound. Taking and giving work on an atomic counter without a lock. The mutex guards just the
 * reclaimer, which Take runs once after a first refusal before it tries again.
 */
#include "Code/88.Managers/ResourceMgrs/TextureMgr/PictureBudget.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace zav {

namespace {

constexpr std::uint64_t kBytesPerMiB = 1024 * 1024;

std::atomic<std::int64_t> g_boundMiB{PictureBudget::kDefaultBoundMiB};
std::atomic<std::uint64_t> g_taken{0};

struct Reclaimer {
    std::mutex mutex;
    const void* owner = nullptr;
    std::function<void()> reclaim;
};

// Never destroyed: textures held by singletons deleted at process exit still give their shares back.
Reclaimer& TheReclaimer()
{
    static Reclaimer* reclaimer = new Reclaimer();
    return *reclaimer;
}

bool TryTake(std::uint64_t bytes)
{
    const std::uint64_t bound = static_cast<std::uint64_t>(g_boundMiB.load()) * kBytesPerMiB;
    std::uint64_t taken = g_taken.load();
    do {
        // Subtracting from the bound avoids a sum that could overflow. With a bound of 100 and 90
        // taken, a share of 20 fails because 90 > 80. A failed exchange reloads taken, so the test
        // is repeated on the new count.
        if (bytes > bound || taken > bound - bytes)
            return false;
    } while (!g_taken.compare_exchange_weak(taken, taken + bytes));
    return true;
}

}  // namespace

void PictureBudget::SetBoundMiB(std::int64_t mib) { g_boundMiB.store(mib > 0 ? mib : kDefaultBoundMiB); }

std::int64_t PictureBudget::BoundMiB() { return g_boundMiB.load(); }

bool PictureBudget::Take(std::uint64_t bytes)
{
    if (TryTake(bytes))
        return true;
    {
        Reclaimer& reclaimer = TheReclaimer();
        std::lock_guard<std::mutex> lock(reclaimer.mutex);
        // Runs with the mutex held, so RemoveReclaimer waits for a running reclaim to end. The
        // callback may call Give, which takes no lock, but setting or removing a reclaimer from
        // inside it would deadlock.
        if (reclaimer.reclaim)
            reclaimer.reclaim();
    }
    return TryTake(bytes);
}

void PictureBudget::Give(std::uint64_t bytes)
{
    std::uint64_t taken = g_taken.load();
    while (!g_taken.compare_exchange_weak(taken, bytes < taken ? taken - bytes : 0)) {
    }
}

std::uint64_t PictureBudget::Taken() { return g_taken.load(); }

void PictureBudget::SetReclaimer(const void* owner, std::function<void()> reclaim)
{
    Reclaimer& reclaimer = TheReclaimer();
    std::lock_guard<std::mutex> lock(reclaimer.mutex);
    reclaimer.owner = owner;
    reclaimer.reclaim = std::move(reclaim);
}

void PictureBudget::RemoveReclaimer(const void* owner)
{
    Reclaimer& reclaimer = TheReclaimer();
    std::lock_guard<std::mutex> lock(reclaimer.mutex);
    if (reclaimer.owner != owner)
        return;
    reclaimer.owner = nullptr;
    reclaimer.reclaim = nullptr;
}

}  // namespace zav
