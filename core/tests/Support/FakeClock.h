// A monotonic clock that stands still until the test moves it. Sleeping moves it by the time slept
// and is recorded instead of waiting. Installed as the engine's clock while it lives.
#pragma once

#include <cstdint>
#include <vector>

#include "Code/90.Utility/MonotonicClock.h"

namespace zav::Testing {

class FakeClock : public CoreUtility::MonotonicClock {
public:
    // Far from 0, as a real steady clock is, so a stamp of 0 reads as long ago.
    explicit FakeClock(std::int64_t startNs = 1'000'000'000'000) : _now(startNs), _replaced(Install(this)) {}
    ~FakeClock() override { Install(_replaced); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int64_t NowNs() override { return _now; }
    void SleepNs(std::int64_t ns) override
    {
        sleeps.push_back(ns);
        _now += ns;
    }

    void AdvanceNs(std::int64_t ns) { _now += ns; }
    void AdvanceMs(double ms) { _now += static_cast<std::int64_t>(ms * 1'000'000.0); }

    // Every sleep asked for, in nanoseconds.
    std::vector<std::int64_t> sleeps;

private:
    std::int64_t _now;
    MonotonicClock* _replaced;
};

}  // namespace zav::Testing
