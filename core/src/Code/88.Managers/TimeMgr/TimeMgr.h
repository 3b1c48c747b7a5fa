// The core loop's clocks and rates: when an update, a fixed update or a render frame is due, how long
// the last update step was, and the frames counted per second for the window title.
#pragma once

#include <cstdint>
#include <optional>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CTimeMgr : public CoreUtility::Singleton<CTimeMgr> {
public:
    // All clocks start now; fixed update 50, update at the default rate and render 60 per second.
    CTimeMgr();
    virtual ~CTimeMgr() = default;

    // Rates are whole frames per second; 0 or less is refused and the period kept.
    // The fixed period must stay longer than the update and the render period.
    bool SetFixedUpdateFPS(int fps);
    // The update period must stay shorter than the fixed period.
    bool SetUpdateFPS(int fps);
    // The update period back to the default rate.
    void ResetUpdateFPS();
    // Changes the default rate only; the current update period stays.
    bool SetDefaultUpdateFPS(int fps);
    bool SetRenderFPS(int fps);
    // Must be longer than the fixed period.
    void SetMaxUpdateDeltaMs(double ms);
    // The display's refresh rate in Hz; 0 or less (as a display without one reports) counts as 60.
    void SetDisplayRefreshRate(int hz);

    // Truncated, so a rate of 60 reads back as 59.
    int GetRenderFPS() const;
    double GetUpdateDeltaMs() const { return _delta_update_ms; }
    void SetUpdateDeltaMs(double ms) { _delta_update_ms = ms; }
    // The render period: 1000 / the render rate.
    double GetRenderLapseMs() const { return _render_lapse_ai_ms; }
    // Milliseconds between the last two render frames.
    double GetFrameDeltaMs() const { return _render_delta_ms; }
    double GetFixedUpdateLapseMs() const { return _fixed_update_lapse_ai_ms; }
    double GetMaxUpdateDeltaMs() const { return _delta_update_ms_max; }
    // The time budgets of the vsync pacing are shares of it; never 0 nor infinite.
    double GetDisplayLapseMs() const { return _display_lapse_ms; }
    std::int64_t& GetFixedUpdateClock() { return _fixed_update_clock; }
    std::uint32_t GetUpdateFPSCount() const { return _updates_last_second; }
    std::uint32_t GetRenderFPSCount() const { return _renders_last_second; }

    // Each reads the clock afresh.
    bool IsUpdateDue() const;
    bool IsFixedUpdateDue() const;
    bool IsRenderDue() const;
    // Nanoseconds until IsUpdateDue or IsRenderDue answers true; 0 or less once it does.
    std::int64_t NsUntilUpdateDue() const;
    std::int64_t NsUntilRenderDue() const;
    // Work that may be cut short (queued event functions, texture uploads, script reading) yields
    // when this answers true: a render frame is due without vsync, or a fixed update is due.
    virtual bool IsFrameWorkDue();

    // Once per update step, before it runs: measures the step's delta, capped.
    void AddUpdateFrame();
    // After a fixed-update pass: false when the fixed clock lagged by the maximum delta or more.
    bool AddFixedUpdateFrame();
    void AddRenderFrame();
    // Once a second, the current counts become the shown ones.
    void RollFpsCounters();
    void ResetClocks();
    // Moves the fixed clock forward by whole milliseconds, never past now.
    void AdvanceFixedClock(double ms);
    // An embedding host (application type 2) runs at its own rates.
    void ApplyHostRates();

private:
    // The update period of a rate: positive and shorter than the fixed-step period, else a failed
    // check and nothing.
    std::optional<double> CheckedUpdatePeriod(int fps) const;
    double _render_lapse_ai_ms = 1000.0 / 60.0;
    double _update_lapse_ai_ms = 1000.0 / 500.0;
    double _fixed_update_lapse_ai_ms = 1000.0 / 50.0;
    std::int64_t _update_clock = 0;
    std::int64_t _fixed_update_clock = 0;
    std::int64_t _render_clock = 0;
    std::int64_t _fps_window_start = 0;
    std::uint32_t _updates_last_second = 0;
    std::int32_t _updates_this_second = 0;
    std::uint32_t _renders_last_second = 0;
    std::int32_t _renders_this_second = 0;
    double _delta_update_ms_max = 1500.0;
    // Single precision, as the shell has always computed it.
    double _display_lapse_ms = 1000.0f / 60.0f;
    double _delta_update_ms = 0.0;
    double _render_delta_ms = 0.0;

    // Process-wide: every reset of the update rate uses it.
    static inline int s_defaultUpdateFps = 500;
};

}  // namespace zav
