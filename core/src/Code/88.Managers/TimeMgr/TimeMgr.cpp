/*
 * Keeps separate monotonic time stamps for update, fixed update and render, and compares the time
 * since each with its period. A caller asks whether a step is due, then reports it through the
 * matching Add method, which measures the delta and moves the stamp; a step not reported stays
 * due. The rate setters check some periods against others, so a rate may be accepted or refused
 * depending on the order in which rates are set. Refused values leave the old ones in force.
 */
#include "Code/88.Managers/TimeMgr/TimeMgr.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/MonotonicClock.h"

namespace zav {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t Now() { return CoreUtility::MonotonicClock::Get().NowNs(); }

// Whole microseconds first, so every difference carries the same resolution.
double MsBetween(std::int64_t from, std::int64_t to) { return static_cast<double>((to - from) / 1000) / 1000.0; }

double MsSince(std::int64_t stamp) { return MsBetween(stamp, Now()); }

// Up to the whole microsecond at which the period has passed as MsSince measures it.
std::int64_t NsUntil(std::int64_t stamp, double period_ms)
{
    // Rounded up because MsSince counts whole microseconds: 60 per second is 16.666... ms, which
    // becomes 16667 us. At 16666 us the due check would still say no, and a wait ending there
    // would be too short.
    const auto period_us = static_cast<std::int64_t>(std::ceil(period_ms * 1000.0));
    return (stamp + period_us * 1000) - Now();
}

}  // namespace

CTimeMgr::CTimeMgr()
{
    const std::int64_t now = Now();
    _update_clock = now;
    _fixed_update_clock = now;
    _render_clock = now;
    _delta_update_ms_max = 1500.0;
    // Checked against the update and render periods from the member initialisers, 2 ms and about
    // 16.67 ms, so 20 ms is accepted.
    SetFixedUpdateFPS(50);
    SetUpdateFPS(s_defaultUpdateFps);
    SetRenderFPS(60);
}

bool CTimeMgr::SetFixedUpdateFPS(int fps)
{
    // 0 would give an infinite period, which passes both comparisons below.
    if (fps <= 0) {
        CHECK(fps > 0);
        return false;
    }
    const double fixed_update_ms_candidate = 1000.0 / fps;
    // Strictly longer, so equal rates are refused: with render at 60, a fixed rate of 60 fails and
    // 59 (about 16.95 ms) passes.
    if (!(fixed_update_ms_candidate > _update_lapse_ai_ms)) {
        CHECK(fixed_update_ms_candidate > _update_lapse_ai_ms);
        return false;
    }
    if (!(fixed_update_ms_candidate > _render_lapse_ai_ms)) {
        CHECK(fixed_update_ms_candidate > _render_lapse_ai_ms);
        return false;
    }
    _fixed_update_lapse_ai_ms = fixed_update_ms_candidate;
    return true;
}

// Only computes and checks; storing is left to the callers. With a fixed period of 20 ms, 50 per
// second is refused as equal, while 51 (about 19.6 ms) passes.
std::optional<double> CTimeMgr::CheckedUpdatePeriod(int fps) const
{
    // A negative rate would store a negative period.
    if (fps <= 0) {
        CHECK(fps > 0);
        return std::nullopt;
    }
    const double result = 1000.0 / fps;
    if (!(_fixed_update_lapse_ai_ms > result)) {
        CHECK(result < _fixed_update_lapse_ai_ms);
        return std::nullopt;
    }
    return result;
}

bool CTimeMgr::SetUpdateFPS(int fps)
{
    const std::optional<double> period = CheckedUpdatePeriod(fps);
    if (!period)
        return false;
    _update_lapse_ai_ms = *period;
    return true;
}

// The default goes through the same check again, so the current period stays if the fixed period
// no longer allows it.
void CTimeMgr::ResetUpdateFPS() { SetUpdateFPS(s_defaultUpdateFps); }

bool CTimeMgr::SetDefaultUpdateFPS(int fps)
{
    // Checked against the fixed period at this moment, though the value is shared by the whole
    // process.
    if (!CheckedUpdatePeriod(fps))
        return false;
    s_defaultUpdateFps = fps;
    return true;
}

bool CTimeMgr::SetRenderFPS(int fps)
{
    // 0 would give an infinite render period: no frame would ever be drawn without vsync.
    if (fps <= 0) {
        CLogMgr::Log(CLogMgr::error, fmt::format("render fps: {} invalid.", fps));
        return false;
    }
    // Not compared with the fixed period: ApplyHostRates may set 20 per second, a 50 ms period,
    // beside fixed steps of 20 ms. SetFixedUpdateFPS then compares its next value with that 50 ms.
    _render_lapse_ai_ms = 1000.0 / fps;
    return true;
}

void CTimeMgr::SetMaxUpdateDeltaMs(double max_ms)
{
    // AddFixedUpdateFrame answers false for a delta at or above this maximum; were it no longer
    // than the fixed period, every due fixed step would be reported as lagging.
    if (!(_fixed_update_lapse_ai_ms < max_ms)) {
        CHECK(max_ms > _fixed_update_lapse_ai_ms);
        return;
    }
    _delta_update_ms_max = max_ms;
}

void CTimeMgr::SetDisplayRefreshRate(int hz)
{
    // Displays that know no rate (the offscreen driver among them) report 0.
    const int rate = hz > 0 ? hz : 60;
    _display_lapse_ms = 1000.0f / static_cast<float>(rate);
}

int CTimeMgr::GetRenderFPS() const { return static_cast<int>(1000.0 / _render_lapse_ai_ms); }

bool CTimeMgr::IsUpdateDue() const { return _update_lapse_ai_ms <= MsSince(_update_clock); }

bool CTimeMgr::IsFixedUpdateDue() const { return _fixed_update_lapse_ai_ms <= MsSince(_fixed_update_clock); }

bool CTimeMgr::IsRenderDue() const { return _render_lapse_ai_ms <= MsSince(_render_clock); }

std::int64_t CTimeMgr::NsUntilUpdateDue() const { return NsUntil(_update_clock, _update_lapse_ai_ms); }

std::int64_t CTimeMgr::NsUntilRenderDue() const { return NsUntil(_render_clock, _render_lapse_ai_ms); }

bool CTimeMgr::IsFrameWorkDue()
{
    // With vsync on, a due render frame does not count here and only the fixed step can interrupt
    // the work.
    if (!CoreHelper::IsVSyncOn() && IsRenderDue())
        return true;
    return IsFixedUpdateDue();
}

void CTimeMgr::AddUpdateFrame()
{
    ++_updates_this_second;
    const std::int64_t now = Now();
    const double delta_ms_actual = MsBetween(_update_clock, now);
    double delta = delta_ms_actual;
    // Two caps in turn: after a stall of 3000 ms the delta becomes 1500 at the default maximum,
    // then 20 if capping to a fixed period of 20 ms is switched on.
    if (delta >= _delta_update_ms_max) {
        CLogMgr::Log(CLogMgr::warning,
                     fmt::format("CTimeMgr::AddUpdateFrame delta_ms_actual ({}) >= _delta_update_ms_max", delta_ms_actual));
        delta = _delta_update_ms_max;
    }
    _delta_update_ms = delta;
    if (CoreHelper::CoreVars().cap_update_dt_to_fixed_update_dt && _delta_update_ms > _fixed_update_lapse_ai_ms) {
        CLogMgr::Log(CLogMgr::warning,
                     fmt::format("CTimeMgr::AddUpdateFrame _delta_update_ms ({}) >= _fixed_update_lapse_ai_ms. capping.",
                                 delta_ms_actual));
        _delta_update_ms = _fixed_update_lapse_ai_ms;
    }
    // Set to now and not moved by the capped delta, so time cut off by a cap is lost and never
    // caught up.
    _update_clock = now;
}

bool CTimeMgr::AddFixedUpdateFrame()
{
    const std::int64_t now = Now();
    const double delta = MsBetween(_fixed_update_clock, now);
    if (delta < _delta_update_ms_max) {
        // With a 20 ms period and 47.6 ms passed, the lag is 27.6 ms and the stamp goes 27 ms
        // back, so the next step is due at once. If that one follows immediately, it leaves 7 ms
        // of lag and the next comes 13 ms later.
        _fixed_update_clock = now;
        // Set back by the whole milliseconds of lag, so the next fixed step falls due sooner.
        if (delta > _fixed_update_lapse_ai_ms)
            _fixed_update_clock -= static_cast<std::int64_t>(delta - _fixed_update_lapse_ai_ms) * kNsPerMs;
        return true;
    }
    CLogMgr::Log(CLogMgr::warning,
                 fmt::format("CTimeMgr::AddFixedUpdateFrame delta_ms_actual ({}) >= _delta_update_ms_max", delta));
    // Too far behind to catch up: the backlog is dropped and the clock starts afresh.
    _fixed_update_clock = now;
    return false;
}

void CTimeMgr::AddRenderFrame()
{
    ++_renders_this_second;
    const std::int64_t now = Now();
    // Unlike the update delta, this one has no cap, so a long pause shows in full.
    _render_delta_ms = MsBetween(_render_clock, now);
    _render_clock = now;
}

void CTimeMgr::RollFpsCounters()
{
    const std::int64_t now = Now();
    // The window closes at the first call after a full second and restarts at that moment. A call
    // 1.3 s after the start therefore shows the frames of 1.3 s, not a rate scaled to one second.
    if (now - _fps_window_start < kNsPerSecond)
        return;
    _updates_last_second = static_cast<std::uint32_t>(_updates_this_second);
    _renders_last_second = static_cast<std::uint32_t>(_renders_this_second);
    _updates_this_second = 0;
    _renders_this_second = 0;
    _fps_window_start = now;
}

// Time before this call no longer counts towards the next deltas. The stored deltas and the
// frame-count window are left alone.
void CTimeMgr::ResetClocks()
{
    const std::int64_t now = Now();
    _update_clock = now;
    _fixed_update_clock = now;
    _render_clock = now;
}

void CTimeMgr::AdvanceFixedClock(double ms)
{
    const std::int64_t elapsed = (Now() - _fixed_update_clock) / kNsPerMs;
    // Casting an infinite or NaN value to an integer is undefined, so such input counts as 0 and
    // leaves the clock in place.
    const std::int64_t limit = std::isfinite(ms) ? static_cast<std::int64_t>(ms) : 0;
    // With 35.8 ms elapsed, a request of 20.5 moves the clock by 20 ms and a request of 100 by 35
    // ms.
    _fixed_update_clock += std::min(elapsed, limit) * kNsPerMs;
}

void CTimeMgr::ApplyHostRates()
{
    CoreVariables& core = CoreHelper::CoreVars();
    if (core.app_type != 2)
        return;
    const bool play = core.gameplaymode;
    // Outside play the update rate is a fixed 100, a period of 10 ms.
    SetUpdateFPS(play ? s_defaultUpdateFps : 100);
    int rate = core.render_fps;
    if (CoreHelper::SysVars_Exists()) {
        const int scripted = CoreHelper::SysVars().render_fps_script_defined.getCurVal();
        // The scripted rate can only lower the host's, and 0 or less means none is set.
        if (scripted > 0)
            rate = std::min(rate, scripted);
    }
    // In play, 60 with a scripted 30 gives 30, and a scripted 15 is raised to 20. Outside play the
    // rate is 20 whatever the settings.
    SetRenderFPS(play && rate >= 21 ? rate : 20);
}

}  // namespace zav
