// The engine's one monotonic clock: nanosecond stamps and a sleep, read by the time manager and the
// core tick. Tests install a clock of their own, so that nothing waits for real time.
#pragma once

#include <cstdint>

namespace zav::CoreUtility {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;

    // Nanoseconds of the system's steady clock.
    virtual std::int64_t NowNs();
    // Blocks the calling thread for at least this long.
    virtual void SleepNs(std::int64_t ns);

    // The installed clock, else the system's.
    static MonotonicClock& Get();
    // Installs a clock (nullptr: the system's again) and hands back the one it replaces. An installed
    // clock must outlive its installation.
    static MonotonicClock* Install(MonotonicClock* clock);
};

}  // namespace zav::CoreUtility
