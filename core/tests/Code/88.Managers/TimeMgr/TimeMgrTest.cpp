/*
 * Drives the time manager with a clock that stands still until a test moves it, so each expected
 * period can be pinned to the microsecond. A test usually resets the manager's clocks, advances
 * the fake clock by a known amount, and then either asks whether a step is due or records a frame
 * and reads the measured delta back. Rates are refused or accepted against one another, so the
 * order in which a test sets them matters. Options such as vsync, the delta cap and the host's
 * type are read from the shared core variables, which are set right before the call that depends
 * on them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Support/CheckCapture.h"
#include "Support/FakeClock.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::FakeClock;

constexpr std::int64_t kNsPerUs = 1000;
constexpr std::int64_t kNsPerMs = 1'000'000;

// A fresh time manager on a clock that only moves when the test says so.
class TimeMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The core variables are put in order before the manager is created, because tests write
        // to them directly and the next one counts on their usual values.
        CoreHelper::CoreVars(true);
        time = &CTimeMgr::Create();
    }
    // The rate has to be restored while the manager still exists, so this comes before Destroy().
    // 500 fps is a period of 2 ms, shorter than the fixed periods used here, so the setter accepts
    // it.
    void TearDown() override
    {
        // The default rate outlives the manager.
        time->SetDefaultUpdateFPS(500);
        CTimeMgr::Destroy();
        CoreHelper::CoreVars(true);
    }

    // A fresh manager from now on.
    void Renew()
    {
        CTimeMgr::Destroy();
        time = &CTimeMgr::Create();
    }

    // The query answers false `beforeUs` after the clocks were reset and true at `dueUs`: the period
    // lies between the two.
    void ExpectDueBetween(const std::function<bool()>& query, std::int64_t beforeUs, std::int64_t dueUs)
    {
        // The reset makes the current fake time the start of the period, whatever earlier steps of
        // the test did to the clock.
        time->ResetClocks();
        clock.AdvanceNs(beforeUs * kNsPerUs);
        EXPECT_FALSE(query()) << "due already at " << beforeUs << " us";
        // Only the difference is added: for 1999 and 2000 the clock moves 1,999,000 ns and then
        // 1000 ns, so the second question is asked at exactly 2000 us. The query must leave its
        // clock alone, since a restart on the first call would make the second answer false.
        clock.AdvanceNs((dueUs - beforeUs) * kNsPerUs);
        EXPECT_TRUE(query()) << "not due at " << dueUs << " us";
    }
    void ExpectUpdatePeriodUs(std::int64_t beforeUs, std::int64_t dueUs)
    {
        ExpectDueBetween([this] { return time->IsUpdateDue(); }, beforeUs, dueUs);
    }
    void ExpectRenderPeriodUs(std::int64_t beforeUs, std::int64_t dueUs)
    {
        ExpectDueBetween([this] { return time->IsRenderDue(); }, beforeUs, dueUs);
    }

    // As a member it is constructed before SetUp() and destroyed after TearDown(), so the manager
    // has the fake clock for its whole life.
    FakeClock clock;
    // Points to the manager that Create() returned. It has to be assigned again after each
    // Destroy(), which is why tests go through Renew().
    CTimeMgr* time = nullptr;
};

TEST_F(TimeMgrTest, FreshManagerHasTheDefaultPeriods)
{
    EXPECT_DOUBLE_EQ(time->GetFixedUpdateLapseMs(), 20.0);
    EXPECT_DOUBLE_EQ(time->GetMaxUpdateDeltaMs(), 1500.0);
    // The rate is worked out from the stored period and cut to an integer, so the default of 60
    // reads back as 59.
    EXPECT_EQ(time->GetRenderFPS(), 59);
    EXPECT_EQ(time->GetDisplayLapseMs(), static_cast<double>(1000.0f / 60.0f));
    EXPECT_DOUBLE_EQ(time->GetUpdateDeltaMs(), 0.0);
    EXPECT_EQ(time->GetUpdateFPSCount(), 0u);
    EXPECT_EQ(time->GetRenderFPSCount(), 0u);

    // The defaults are 500 updates, 60 renders and 50 fixed updates per second: 2 ms, about 16.667
    // ms and 20 ms.
    ExpectUpdatePeriodUs(1999, 2000);
    ExpectRenderPeriodUs(16666, 16667);
    ExpectDueBetween([this] { return time->IsFixedUpdateDue(); }, 19999, 20000);
}

TEST_F(TimeMgrTest, ClocksStartAtConstruction)
{
    // These 19 ms pass before the manager exists and must not count. If they did, 29 ms would have
    // gone by at the queries, and both the render period of 16.7 ms and the fixed period of 20 ms
    // would be over.
    clock.AdvanceMs(19.0);
    Renew();
    clock.AdvanceMs(10.0);
    EXPECT_TRUE(time->IsUpdateDue());
    EXPECT_FALSE(time->IsRenderDue());
    EXPECT_FALSE(time->IsFixedUpdateDue());
    EXPECT_EQ(time->GetFixedUpdateClock(), clock.NowNs() - 10 * kNsPerMs);
}

struct FixedRateCase {
    const char* name;
    int renderFps;  // 0: left at 60
    int fixedFps;
    bool accepted;
    double periodAfterMs;
    // The text of the condition as the log prints it, or nullptr if the rate is accepted and no
    // check may fail.
    const char* failedCheck;
};

// The fixed period must be strictly longer than both others. 500 fps gives 2 ms, which equals the
// update period and is refused; 60 fps gives 16.7 ms, which is too short against 33.3 ms at 30
// renders; 25 fps gives 40 ms and passes.
TEST_F(TimeMgrTest, FixedRateMustStaySlowerThanUpdateAndRender)
{
    const FixedRateCase cases[] = {
        {"faster than updates", 0, 500, false, 20.0, "fixed_update_ms_candidate > _update_lapse_ai_ms"},
        {"faster than renders", 30, 60, false, 20.0, "fixed_update_ms_candidate > _render_lapse_ai_ms"},
        {"zero, mended", 0, 0, false, 20.0, "fps > 0"},
        {"negative, mended", 0, -5, false, 20.0, "fps > 0"},
        {"slower than both", 0, 25, true, 40.0, nullptr},
    };
    for (const FixedRateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case keeps a render rate or an accepted fixed rate from reaching
        // the next one.
        Renew();
        if (c.renderFps > 0) {
            ASSERT_TRUE(time->SetRenderFPS(c.renderFps));
        }
        // Capturing starts after the render rate is set, so the counts below cover the fixed rate
        // alone.
        CheckCapture capture;
        EXPECT_EQ(time->SetFixedUpdateFPS(c.fixedFps), c.accepted);
        EXPECT_DOUBLE_EQ(time->GetFixedUpdateLapseMs(), c.periodAfterMs);
        if (c.failedCheck) {
            // Exactly one failure also shows that a rate of zero stops at the first check and is
            // not carried on into the comparison of periods.
            EXPECT_EQ(capture.Checks(), 1);
            EXPECT_EQ(capture.Count(std::string("FAILED CHECK: ") + c.failedCheck + " \n"), 1) << capture.Text();
        } else {
            EXPECT_EQ(capture.Checks(), 0);
        }
    }
}

struct UpdateRateCase {
    const char* name;
    int fps;
    bool accepted;
    std::int64_t beforeUs, dueUs;  // the update period afterwards lies between these
    const char* failedCheck;
};

// The mirror image of the fixed rate's rule: the update period must be strictly shorter than the
// fixed 20 ms. 50 fps gives exactly 20 ms and is refused, 100 fps gives 10 ms and is accepted.
// After a refusal the old period of 2 ms stays in force.
TEST_F(TimeMgrTest, UpdateRateMustStayFasterThanFixedUpdates)
{
    const UpdateRateCase cases[] = {
        {"as slow as fixed updates", 50, false, 1999, 2000, "result < _fixed_update_lapse_ai_ms"},
        {"zero", 0, false, 1999, 2000, "fps > 0"},
        {"negative, mended", -1, false, 1999, 2000, "fps > 0"},
        {"faster than fixed updates", 100, true, 9999, 10000, nullptr},
    };
    for (const UpdateRateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        CheckCapture capture;
        EXPECT_EQ(time->SetUpdateFPS(c.fps), c.accepted);
        // The period is probed while the capture is active, so the queries must not fail a check
        // either.
        ExpectUpdatePeriodUs(c.beforeUs, c.dueUs);
        if (c.failedCheck) {
            EXPECT_EQ(capture.Checks(), 1);
            EXPECT_EQ(capture.Count(std::string("FAILED CHECK: ") + c.failedCheck + " \n"), 1) << capture.Text();
        } else {
            EXPECT_EQ(capture.Checks(), 0);
        }
    }
}

// The default is kept apart from the rate in use. Setting it changes nothing until
// ResetUpdateFPS() or the construction of a manager copies it over.
TEST_F(TimeMgrTest, DefaultUpdateRateChangesOnlyLaterResets)
{
    for (int refused : {50, 0, -1}) {
        SCOPED_TRACE(refused);
        CheckCapture capture;
        EXPECT_FALSE(time->SetDefaultUpdateFPS(refused));
        EXPECT_EQ(capture.Checks(), 1);
        // The reset would bring a wrongly stored default into use, so the period of 2 ms
        // afterwards proves that the refused value was dropped.
        time->ResetUpdateFPS();
        ExpectUpdatePeriodUs(1999, 2000);
    }

    EXPECT_TRUE(time->SetDefaultUpdateFPS(100));
    // Still 2 ms: the new default of 100 fps has been accepted but not yet applied. The reset
    // below turns it into 10 ms.
    ExpectUpdatePeriodUs(1999, 2000);
    time->ResetUpdateFPS();
    ExpectUpdatePeriodUs(9999, 10000);

    // A fresh manager starts at the default rate too.
    Renew();
    ExpectUpdatePeriodUs(9999, 10000);
}

TEST_F(TimeMgrTest, RenderRateOfZeroOrLessIsLoggedAndRefused)
{
    for (int fps : {-1, 0}) {
        SCOPED_TRACE(fps);
        CheckCapture capture;
        EXPECT_FALSE(time->SetRenderFPS(fps));
        EXPECT_EQ(capture.Count("render fps: " + std::to_string(fps) + " invalid."), 1) << capture.Text();
        // Unlike the update and fixed rates, a bad render rate gives a plain log line and no
        // failed check.
        EXPECT_EQ(capture.Checks(), 0);
        EXPECT_EQ(time->GetRenderFPS(), 59);
        ExpectRenderPeriodUs(16666, 16667);
    }
}

// A rate whose period is no whole number of milliseconds comes back one lower, as 120 (8.33 ms)
// does with 119. 20 fps is exactly 50 ms and comes back unchanged.
TEST_F(TimeMgrTest, RenderRateReadsBackTruncated)
{
    const struct {
        int fps;
        int readBack;
    } cases[] = {{60, 59}, {120, 119}, {30, 29}, {20, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        EXPECT_TRUE(time->SetRenderFPS(c.fps));
        EXPECT_EQ(time->GetRenderFPS(), c.readBack);
    }
    // The render side is not checked against the fixed period.
    EXPECT_TRUE(time->SetRenderFPS(10));
    // 100 ms is far longer than the fixed period of 20 ms and still stands. Only
    // SetFixedUpdateFPS() compares the two, so the order of the two calls decides whether such a
    // pair is refused.
    ExpectRenderPeriodUs(99999, 100000);
}

// The limit must be strictly greater than the fixed period, so 20.0 itself is refused and the old
// 1500 stays.
TEST_F(TimeMgrTest, MaxUpdateDeltaMustExceedTheFixedPeriod)
{
    CheckCapture capture;
    time->SetMaxUpdateDeltaMs(20.0);
    EXPECT_EQ(capture.Count("FAILED CHECK: max_ms > _fixed_update_lapse_ai_ms \n"), 1) << capture.Text();
    EXPECT_DOUBLE_EQ(time->GetMaxUpdateDeltaMs(), 1500.0);
    time->SetMaxUpdateDeltaMs(250.0);
    EXPECT_DOUBLE_EQ(time->GetMaxUpdateDeltaMs(), 250.0);
    EXPECT_EQ(capture.Checks(), 1);
}

struct UpdateFrameCase {
    const char* name;
    // Copied to the core variable that makes AddUpdateFrame() limit the delta to one fixed period.
    bool capToFixed;
    std::int64_t sinceUs;
    double delta;
    int maxWarnings;
    int capWarnings;
};

// Two limits apply to the measured step. Two seconds are cut to the maximum of 1500 ms, or to the
// fixed period of 20 ms if the cap is on. In that last case both warnings appear and both quote
// the measured 2000 ms.
TEST_F(TimeMgrTest, UpdateFrameDeltaIsCapped)
{
    const char* maxWarning = "CTimeMgr::AddUpdateFrame delta_ms_actual (2000) >= _delta_update_ms_max";
    const char* capWarning =
        "CTimeMgr::AddUpdateFrame _delta_update_ms (2000) >= _fixed_update_lapse_ai_ms. capping.";
    const UpdateFrameCase cases[] = {
        {"a short step", false, 5250, 5.25, 0, 0},
        {"two seconds", false, 2'000'000, 1500.0, 1, 0},
        {"two seconds, capped to the fixed period", true, 2'000'000, 20.0, 1, 1},
        {"a short step, capped to the fixed period", true, 15'000, 15.0, 0, 0},
    };
    for (const UpdateFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreHelper::CoreVars().cap_update_dt_to_fixed_update_dt = c.capToFixed;
        time->ResetClocks();
        clock.AdvanceNs(c.sinceUs * kNsPerUs);
        CheckCapture capture;
        time->AddUpdateFrame();
        EXPECT_DOUBLE_EQ(time->GetUpdateDeltaMs(), c.delta);
        EXPECT_EQ(capture.Count(maxWarning), c.maxWarnings) << capture.Text();
        EXPECT_EQ(capture.Count(capWarning), c.capWarnings) << capture.Text();
        // The step's start is the new update clock.
        EXPECT_FALSE(time->IsUpdateDue());
    }
}

// The nanoseconds are cut to whole microseconds, not rounded: 3,456,789 ns becomes 3456 us and so
// 3.456 ms. SetUpdateDeltaMs() then replaces the measured value without any frame.
TEST_F(TimeMgrTest, UpdateDeltaKeepsMicroseconds)
{
    clock.AdvanceNs(3'456'789);
    time->AddUpdateFrame();
    EXPECT_DOUBLE_EQ(time->GetUpdateDeltaMs(), 3.456);
    time->SetUpdateDeltaMs(2.0);
    EXPECT_DOUBLE_EQ(time->GetUpdateDeltaMs(), 2.0);
}

struct FixedFrameCase {
    std::int64_t sinceMs;
    bool result;
    std::int64_t clockBeforeNowMs;
    int warnings;
};

// One call accounts for one fixed period of 20 ms. After 45 ms the clock is left 25 ms behind, so
// another fixed update is due at once; after 15 ms it is simply set to now. At 1600 ms, past the
// maximum of 1500, the call returns false and drops the backlog by setting the clock to now.
TEST_F(TimeMgrTest, FixedUpdateFrameSetsTheClockBackByTheLag)
{
    const FixedFrameCase cases[] = {
        {15, true, 0, 0},
        {45, true, 25, 0},
        {1600, false, 0, 1},
    };
    for (const FixedFrameCase& c : cases) {
        SCOPED_TRACE(c.sinceMs);
        time->ResetClocks();
        clock.AdvanceNs(c.sinceMs * kNsPerMs);
        CheckCapture capture;
        EXPECT_EQ(time->AddFixedUpdateFrame(), c.result);
        EXPECT_EQ(time->GetFixedUpdateClock(), clock.NowNs() - c.clockBeforeNowMs * kNsPerMs);
        EXPECT_EQ(capture.Count("CTimeMgr::AddFixedUpdateFrame delta_ms_actual (1600) >= "
                                "_delta_update_ms_max"),
                  c.warnings)
            << capture.Text();
    }
}

// With 45.7 ms elapsed, 40.9 moves the clock by 40 ms because the fraction is dropped. 100 is held
// to the time elapsed and then cut to 45 ms, so the clock never lies ahead of now.
TEST_F(TimeMgrTest, FixedClockAdvancesByWholeMillisecondsNeverPastNow)
{
    const struct {
        double advanceMs;
        std::int64_t movedMs;
    } cases[] = {{40.0, 40}, {40.9, 40}, {100.0, 45}, {0.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advanceMs);
        time->ResetClocks();
        const std::int64_t start = time->GetFixedUpdateClock();
        clock.AdvanceNs(45 * kNsPerMs + 700 * kNsPerUs);
        time->AdvanceFixedClock(c.advanceMs);
        EXPECT_EQ(time->GetFixedUpdateClock(), start + c.movedMs * kNsPerMs);
    }
}

TEST_F(TimeMgrTest, RenderFrameMeasuresTheFrameDelta)
{
    clock.AdvanceMs(17.5);
    EXPECT_TRUE(time->IsRenderDue());
    time->AddRenderFrame();
    EXPECT_DOUBLE_EQ(time->GetFrameDeltaMs(), 17.5);
    EXPECT_FALSE(time->IsRenderDue());
}

TEST_F(TimeMgrTest, FpsCountersRollOncePerSecond)
{
    // The counters count calls, so frames added while the clock stands still are counted too.
    for (int i = 0; i < 3; ++i)
        time->AddUpdateFrame();
    time->AddRenderFrame();
    time->AddRenderFrame();
    // The first window ends at once: it began at stamp 0.
    time->RollFpsCounters();
    EXPECT_EQ(time->GetUpdateFPSCount(), 3u);
    EXPECT_EQ(time->GetRenderFPSCount(), 2u);

    time->AddUpdateFrame();
    // One microsecond short of a full second, so the published counts stay at those of the
    // previous window.
    clock.AdvanceMs(999.999);
    time->RollFpsCounters();
    EXPECT_EQ(time->GetUpdateFPSCount(), 3u);
    EXPECT_EQ(time->GetRenderFPSCount(), 2u);

    clock.AdvanceNs(1000);
    time->RollFpsCounters();
    // The window holds the single update added since the last roll and no render, which shows that
    // rolling also sets the running counters back to zero.
    EXPECT_EQ(time->GetUpdateFPSCount(), 1u);
    EXPECT_EQ(time->GetRenderFPSCount(), 0u);
}

TEST_F(TimeMgrTest, DisplayPeriodIsNeverZero)
{
    // Zero and negative rates fall back to 60 Hz. The expected values are float divisions compared
    // exactly, so a period computed in double would not match for 60 Hz.
    const struct {
        int hz;
        float period;
    } cases[] = {{0, 1000.0f / 60.0f}, {-75, 1000.0f / 60.0f}, {144, 1000.0f / 144.0f}, {30, 1000.0f / 30.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        time->SetDisplayRefreshRate(c.hz);
        EXPECT_EQ(time->GetDisplayLapseMs(), static_cast<double>(c.period));
    }
}

// At 10 ms an update is long due, yet that does not count as frame work. At 17 ms the render
// period is over and counts only with vsync off; at 20 ms the fixed update is due and counts
// either way.
TEST_F(TimeMgrTest, FrameWorkIsDueForARenderFrameOnlyWithoutVsync)
{
    const struct {
        bool vsync;
        double sinceMs;
        bool due;
    } cases[] = {
        {false, 10.0, false},
        {false, 17.0, true},
        {true, 17.0, false},
        {true, 20.0, true},
        {false, 20.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "vsync " << c.vsync << ", " << c.sinceMs << " ms");
        CoreHelper::CoreVars().vsync = c.vsync;
        time->ResetClocks();
        clock.AdvanceMs(c.sinceMs);
        EXPECT_EQ(time->IsFrameWorkDue(), c.due);
    }
}

struct HostRateCase {
    const char* name;
    int appType;
    bool playMode;
    // The rate asked for through the core variables, which need not be the one applied.
    int renderFps;
    std::int64_t updateBeforeUs, updateDueUs;
    int renderReadBack;
};

// An application of type 1 ignores the 120 and keeps its defaults. In play mode the host's rate is
// taken but not below 20, so 15 becomes 20. While editing, the rates are 100 updates and 20
// renders, whatever was asked for.
TEST_F(TimeMgrTest, EmbeddingHostRunsAtItsOwnRates)
{
    const HostRateCase cases[] = {
        {"the player keeps its rates", 1, false, 120, 1999, 2000, 59},
        {"host in play mode", 2, true, 120, 1999, 2000, 119},
        {"host in play mode at a low render rate", 2, true, 15, 1999, 2000, 20},
        {"host editing", 2, false, 120, 9999, 10000, 20},
    };
    for (const HostRateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        CoreHelper::CoreVars().app_type = c.appType;
        CoreHelper::CoreVars().gameplaymode = c.playMode;
        CoreHelper::CoreVars().render_fps = c.renderFps;
        time->ApplyHostRates();
        ExpectUpdatePeriodUs(c.updateBeforeUs, c.updateDueUs);
        EXPECT_EQ(time->GetRenderFPS(), c.renderReadBack);
    }
}

TEST_F(TimeMgrTest, EmbeddingHostTakesTheLowerScriptedRenderRate)
{
    Testing::RecordingApp app(2);
    CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
    CoreHelper::CoreVars().app_type = 2;
    CoreHelper::CoreVars().gameplaymode = true;
    CoreHelper::CoreVars().render_fps = 120;

    CoreHelper::SysVars().render_fps_script_defined.setCurVal(50);
    time->ApplyHostRates();
    // The lower of 120 and 50 wins. The period of 50 fps is exactly 20 ms, so it reads back
    // without loss.
    EXPECT_EQ(time->GetRenderFPS(), 50);

    // A scripted rate above the host's does not raise it.
    CoreHelper::SysVars().render_fps_script_defined.setCurVal(200);
    time->ApplyHostRates();
    // 119 is 120 read back truncated. It also shows that each call starts again from the host's
    // rate and not from the 50 applied before.
    EXPECT_EQ(time->GetRenderFPS(), 119);

    // It was created with the address of a local object, so it is taken down while that object
    // still exists.
    CoreMgr::Destroy();
}

}  // namespace
}  // namespace zav
