/*
 * Serves time from std::chrono::steady_clock through virtual methods, while an atomic pointer
 * selects between an installed clock and a default one built on first use.
 */
#include "Code/90.Utility/MonotonicClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zav::CoreUtility {

namespace {

MonotonicClock& SystemClock()
{
    static MonotonicClock clock;
    return clock;
}

std::atomic<MonotonicClock*> s_installed{nullptr};

}  // namespace

std::int64_t MonotonicClock::NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MonotonicClock::SleepNs(std::int64_t ns)
{
    if (ns > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

MonotonicClock& MonotonicClock::Get()
{
    // Loaded once, so the test and the dereference use the same pointer even if Install runs in
    // between.
    MonotonicClock* installed = s_installed.load();
    return installed ? *installed : SystemClock();
}

MonotonicClock* MonotonicClock::Install(MonotonicClock* clock) { return s_installed.exchange(clock); }

}  // namespace zav::CoreUtility
