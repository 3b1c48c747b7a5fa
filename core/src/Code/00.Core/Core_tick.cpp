// The core's frame: the paced tick, the update step with its manager pass and fixed steps, the draw
// and the window title.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/PickingMgr/PickingMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/ResourceMgrs/TilemapBufferMgr/TilemapBufferMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/MonotonicClock.h"

namespace zav {

namespace {

// Each tick settles whether an update is owed, runs it, and leaves drawing and waiting to separate
// calls. Without vsync an update runs when the time manager reports it due, with extra steps while
// text is being skipped; with vsync, elapsed time is collected and spent in steps of set size.
// Either way the step passes through Update, which runs the managers in a set order, any fixed
// steps owed, and then the queued event functions. Draw records its start and whether it presented
// a frame, and IdleWaitNs uses both to tell how long the loop may rest.
constexpr std::int64_t kTickNsPerMs = 1'000'000;

std::int64_t TickNowNs() { return CoreUtility::MonotonicClock::Get().NowNs(); }

// Whole microseconds first, as the time manager measures.
double TickMsSince(std::int64_t stamp) { return static_cast<double>((TickNowNs() - stamp) / 1000) / 1000.0; }

// The display period the vsync budgets are shares of; a display that reports no rate counts as 60 Hz.
double DisplayLapseMs()
{
    const double lapse = CTimeMgr::GetInstance().GetDisplayLapseMs();
    return std::isfinite(lapse) && lapse > 0.0 ? lapse : static_cast<double>(1000.0f / 60.0f);
}

bool IsPlayMode() { return CoreHelper::CoreVars().gameplaymode.load(); }

// Where the script that reads now stands: its parser's id and line.
std::pair<int32_t, int32_t> ScriptPosition()
{
    // Without a parser the result is -1, -1, so two readings taken with no script compare equal
    // and count as standing still.
    const Parser* top = CParserMgr::Exists() ? CParserMgr::GetInstance().TopMostParser() : nullptr;
    return top ? std::pair{top->unique_id, top->readlineno} : std::pair{-1, -1};
}

// Zero-delta steps keep running until the budget ends.
bool IsUpdateRateMaxMode()
{
    const CoreVariables& core = CoreHelper::CoreVars();
    return core.gameplaymode.load() && core.cpu_low_usage_mode == 0 && CoreHelper::SysVars_Exists()
           && CoreHelper::SysVars().update_fps_max_mode.getCurVal();
}

}  // namespace

// Step size for spending accumulated time under vsync: about 16.7 ms outside play mode, 8.3 ms in
// play mode with a low-CPU level set, and 2 ms otherwise.
double GetUpdateStepMs()
{
    const CoreVariables& core = CoreHelper::CoreVars();
    if (!core.gameplaymode.load())
        return 1000.0 / 60.0;
    if (core.cpu_low_usage_mode != 0)
        return 1000.0 / 120.0;
    return 2.0;
}

// Returns true when an update step ran, and false when the engine closes, the tick is idle or a
// long frame is skipped. Mode 0 may idle until an update is due; modes 1 and 2 step at once, past
// the pacing and the frame counters.
bool CoreMgr::Tick(int mode)
{
    CoreVariables& core = CoreHelper::CoreVars();
    if (core.gameover.load()) {
        CloseEngine();
        return false;
    }
    if (!CTimeMgr::Exists()) {
        CHECK(CTimeMgr::Exists());
        return false;
    }
    CTimeMgr& time = CTimeMgr::GetInstance();

    const bool vsync = CoreHelper::IsVSyncOn();
    bool vsyncJustApplied = false;
    // The first tick applies the setting even if it equals the stored default. TickVSync is told
    // of the change because its own time stamp may be missing or stale by then.
    if (!s_vsyncApplied || vsync != s_lastVSync) {
        ZAV_LOG("vsync: {}", vsync);
        if (_app)
            _app->setSwapInterval(vsync);
        s_lastVSync = vsync;
        vsyncJustApplied = true;
    }
    s_vsyncApplied = true;

    if (CCameraMgr::Exists())
        CCameraMgr::GetInstance()._recompute_pending = true;

    if (mode == 0 && !vsync) {
        time.ResetUpdateFPS();
        if (!s_idleStamp)
            s_idleStamp = TickNowNs();
        const auto elapsedMs = static_cast<std::int64_t>(TickMsSince(*s_idleStamp));
        // A due update re-arms the sleep, which is what limits it to one per period.
        if (time.IsUpdateDue()) {
            s_idleSlept = false;
        } else {
            // At most one short sleep per update period; in play mode at low-CPU 0 the loop spins.
            if (IsPlayMode() && core.cpu_low_usage_mode < 1)
                return false;
            if (s_idleSlept)
                return false;
            // In play mode the loop spins for a while before it sleeps: level 1 waits 10 ms, level
            // 2 waits 5 ms, and from level 3 on it sleeps straight away. Outside play mode the
            // threshold does not apply.
            const int threshold = std::max(0, 15 - 5 * core.cpu_low_usage_mode);
            if (IsPlayMode() && elapsedMs < threshold)
                return false;
            CoreUtility::MonotonicClock::Get().SleepNs(kTickNsPerMs);
            s_idleSlept = true;
            s_idleStamp = TickNowNs();
            return false;
        }
    }

    time.ApplyHostRates();
    if (CLogMgr::Exists())
        CLogMgr::GetInstance().Update();
    UpdateWindowTitle();

    if (mode == 1 || mode == 2) {
        Update(mode);
        return true;
    }
    time.RollFpsCounters();
    if (vsync)
        return TickVSync(mode, vsyncJustApplied);

    time.AddUpdateFrame();
    const double delta = time.GetUpdateDeltaMs();
    // At most three long frames in a row are dropped. With frames of 1500 ms each, the first three
    // are skipped, and the fourth and later ones run with their full delta until a frame of 1000
    // ms or less resets the count.
    if (delta > 1000.0 && s_longFrameSkips < 3) {
        CLogMgr::Log(CLogMgr::verbose, fmt::format("skipping odd long-delay frame. delta-ms: {}. count: {}", delta,
                                                   s_longFrameSkips + 1));
        time.ResetClocks();
        ++s_longFrameSkips;
        return false;
    }
    if (delta <= 1000.0)
        s_longFrameSkips = 0;
    // The position is taken before the update, so extra steps follow only if this update moved the
    // script.
    const std::pair<int32_t, int32_t> before = ScriptPosition();
    Update(mode);
    if (ScriptPosition() != before)
        RunSkipSteps(mode);
    return true;
}

void CoreMgr::RunSkipSteps(int mode)
{
    // Each skipped text line takes a step of its own, as a paced one would: only the wait for the
    // update period goes. The steps stop once the script stands still (it waits for something
    // skipping does not pass), skipping ends, or a render period is spent, so frames and input go on.
    // A paced step that left the script where it was runs none.
    CTimeMgr& time = CTimeMgr::GetInstance();
    const CoreVariables& core = CoreHelper::CoreVars();
    const auto skipping = [&core] {
        return core.gameplaymode.load() && !core.gameover.load() && core.engineState == EngineState::normal &&
               CoreHelper::SysVars_Exists() && CoreHelper::SysVars().sysTextReadMethod == TextReadMethod::read_skip;
    };
    const std::int64_t start = TickNowNs();
    const double budgetMs = time.GetRenderLapseMs();
    // The budget is tested before each step, so a slow step may overrun it. A render period is the
    // limit because Draw cannot run until this loop returns.
    while (skipping() && TickMsSince(start) < budgetMs) {
        const std::pair<int32_t, int32_t> before = ScriptPosition();
        time.AddUpdateFrame();
        Update(mode);
        // Parser id and line are compared together, so a jump to another parser at the same line
        // number still counts as progress.
        if (ScriptPosition() == before)
            break;
    }
}

// Turns the time since the last tick into update steps and carries what is left over. It returns
// true on every path, since at least one step runs or the budget is spent.
bool CoreMgr::TickVSync(int mode, bool justApplied)
{
    CTimeMgr& time = CTimeMgr::GetInstance();
    if (CoreHelper::CoreVars().background_throttle)
        CoreUtility::MonotonicClock::Get().SleepNs(kTickNsPerMs);

    const std::int64_t now = TickNowNs();
    if (!s_vsyncStamp)
        s_vsyncStamp = now;
    // Just after a switch the old stamp may date from an earlier vsync period, so the time
    // manager's delta is used. On a first tick without a switch the stamp equals now and adds
    // nothing.
    double acc = justApplied ? time.GetUpdateDeltaMs()
                             : s_vsyncAccumulatorMs + static_cast<double>(now - *s_vsyncStamp) / 1e9 * 1000.0;
    s_vsyncStamp = now;

    const auto runStep = [&](double delta) {
        time.AddUpdateFrame();
        // Set after AddUpdateFrame, so that Update reads the size of this step and not a measured
        // delta.
        time.SetUpdateDeltaMs(delta);
        Update(mode);
    };
    // Ends the tick with the accumulator at zero, so no backlog carries over into the next one.
    const auto finalStep = [&](double delta) {
        runStep(delta);
        s_vsyncAccumulatorMs = 0.0;
        return true;
    };

    const double lapse = DisplayLapseMs();
    // After a long stall one step of the maximum size runs, and the time beyond it is discarded.
    if (acc >= time.GetMaxUpdateDeltaMs())
        return finalStep(time.GetMaxUpdateDeltaMs());

    double step = GetUpdateStepMs();
    const std::int64_t start = TickNowNs();
    // With 16.7 ms collected and 2 ms steps, eight steps run and 0.7 ms stays for the next tick.
    while (acc >= step) {
        runStep(step);
        // The step just used is consumed; a step may change the size of the next one.
        acc -= step;
        step = GetUpdateStepMs();
        // Once the steps have used a quarter of the display period, about 4.2 ms at 60 Hz, the
        // rest is run as one larger step. If that happens after three 2 ms steps out of 16.7 ms,
        // the last step gets 10.7 ms.
        if (TickMsSince(start) >= 0.25 * lapse)
            return finalStep(acc);
    }

    // Less than a step is left: it stays for the next tick, and zero-delta steps fill the budget.
    const double budgetMs = static_cast<double>(0.7f) * lapse;
    // Gives one zero-delta step after loading is seen to be over, and leaves on the pass after
    // that. While loading goes on the flag is cleared again, so the steps continue until the
    // budget ends.
    bool settled = false;
    for (;;) {
        if (!IsUpdateRateMaxMode()) {
            const bool loading = CStreamLoadMgr::Exists() && CStreamLoadMgr::GetInstance().IsLoading();
            if (loading) {
                settled = false;
            } else if (!settled) {
                settled = true;
            } else {
                break;
            }
        }
        if (TickMsSince(start) > budgetMs)
            break;
        runStep(0.0);
    }
    s_vsyncAccumulatorMs = acc;
    return true;
}

// Takes one of three paths: paused, script running, or no script to run. Modes 1 and 2 do not
// advance the update frame id, and mode 1 also passes a zero delta to the managers.
void CoreMgr::Update(int mode)
{
    CoreVariables& core = CoreHelper::CoreVars();
    if (mode != 1 && mode != 2)
        ++core.core_update_frame_id;
    const double delta = mode == 1 || !CTimeMgr::Exists() ? 0.0 : CTimeMgr::GetInstance().GetUpdateDeltaMs();
    CInputMgr* input = CInputMgr::Exists() ? &CInputMgr::GetInstance() : nullptr;

    // While paused the camera and the input frame still advance. Queued functions are cleared and
    // not run, but compulsory and persistent ones stay queued until the engine resumes.
    if (core.engineState == EngineState::paused) {
        if (input)
            input->EndFrame();
        if (CCameraMgr::Exists())
            CCameraMgr::GetInstance().Update(delta);
        if (input)
            input->StartFrame();
        ClearEventFunctions({});
        return;
    }
    const bool scriptRuns = CVNLayerMgr::Exists() && CVNLayerMgr::GetInstance()._enabled && CParserMgr::Exists()
                            && CParserMgr::GetInstance().getParserCount() > 0;
    if (scriptRuns) {
        if (input)
            input->EndFrame();
        UpdateManagers(delta);
        if (input)
            input->StartFrame();
        // Runs after the managers, so functions they push are handled in the same update. In modes
        // 1 and 2 the run is forced, so the main queue is worked off without yielding to frame
        // work.
        RunEventFunctions(mode == 1 || mode == 2);
        return;
    }
    // With no script to run, key states are reset so that a key held now does not carry over into
    // a script started later.
    if (input)
        input->ResetAllKeyStates();
    ClearEventFunctions({});
}

// The order matters: objects update before tweens, and colliders are collected after both, so they
// reflect this step's movement. Fixed steps come after the layer update that follows them.
void CoreMgr::UpdateManagers(double delta)
{
    // Every manager exists in a running engine; a headless host has only those it made itself.
    if (CTextureMgr::Exists())
        CTextureMgr::GetInstance().UploadPendingTextures();
    // Only the top state of the stack is updated; states below it stand still.
    if (!vnstates.empty() && vnstates.back())
        vnstates.back()->Update(delta);
    if (CGameStateMgr::Exists())
        CGameStateMgr::GetInstance().Update();
    if (CObjMgr::Exists())
        CObjMgr::GetInstance().Update_First();
    if (CCameraMgr::Exists())
        CCameraMgr::GetInstance().Update(delta);
    if (CColliderMgr::Exists())
        CColliderMgr::GetInstance().BeginFrame();
    if (CTilemapBufferMgr::Exists()) {
        CTilemapBufferMgr& tilemaps = CTilemapBufferMgr::GetInstance();
        // The pool's mutex is held for the whole walk, so code that takes the same lock cannot
        // change the pool during the iteration.
        std::lock_guard<std::mutex> lock(tilemaps.GetMutex());
        for (auto& [key, entry] : tilemaps.GetPool().pool)
            entry.resource->UpdateAnimations(delta);
    }
    if (CObjMgr::Exists())
        CObjMgr::GetInstance().Update(delta);
    if (CTweenMgr::Exists())
        CTweenMgr::GetInstance().Update(delta);
    if (CPickingMgr::Exists())
        CPickingMgr::GetInstance().Evaluate();
    if (CColliderMgr::Exists())
        CColliderMgr::GetInstance().CollectColliders();
    if (CPathfinderMgr::Exists())
        CPathfinderMgr::GetInstance().Update();
    if (CCSVMgr::Exists())
        CCSVMgr::GetInstance().RevertToCurrentLine();
    if (CVNLayerMgr::Exists())
        CVNLayerMgr::GetInstance().Update(delta);
    if (CTimeMgr::Exists() && CTimeMgr::GetInstance().IsFixedUpdateDue()) {
        IsTimeToFixedUpdate();
        CTimeMgr::GetInstance().AddFixedUpdateFrame();
    }
    if (CInputMgr::Exists())
        CInputMgr::GetInstance().ExecuteTriggers();
    // RemoveDead stands first in the test, so it runs on every pass; the memory bound is looked at
    // only when it returns true. Being last, it leaves dead objects in place for the earlier
    // steps.
    if (CObjMgr::Exists() && CObjMgr::GetInstance().RemoveDead() && IsMemoryAutoBoundExceeded())
        Release_UnusedResources(false);
}

// Does more than its name says: it works out how many fixed steps are owed, runs them and moves
// the fixed clock on. Memory counts and pressed-key triggers are handled first, even if no step
// turns out to be owed.
void CoreMgr::IsTimeToFixedUpdate()
{
    if (!CoreHelper::SysVars_Exists() || !CTimeMgr::Exists())
        return;
    ProcessMemoryCounts();
    if (CInputMgr::Exists())
        CInputMgr::GetInstance().ExecuteTriggers_Pressed();

    CTimeMgr& time = CTimeMgr::GetInstance();
    CoreVariables& core = CoreHelper::CoreVars();
    const double period = time.GetFixedUpdateLapseMs();
    const std::int64_t start = TickNowNs();
    const std::int64_t elapsedMs = (start - time.GetFixedUpdateClock()) / kTickNsPerMs;
    // A gap this long is written off: the clock skips over it and no fixed step runs, so a stall
    // does not cause a burst of catch-up steps.
    if (static_cast<double>(elapsedMs) >= time.GetMaxUpdateDeltaMs()) {
        CLogMgr::Log(CLogMgr::verbose,
                     fmt::format("skipping fixed update due to dt_ms_from_now high. value: {}", elapsedMs));
        time.AdvanceFixedClock(static_cast<double>(elapsedMs));
        return;
    }
    // Rounds down to whole periods. With a period of 20 ms and 50 ms elapsed, two steps run, the
    // clock advances by 40 ms and the other 10 ms count towards the next step.
    const auto count = static_cast<std::int64_t>(static_cast<double>(elapsedMs) / period);
    if (count > 1)
        CLogMgr::Log(CLogMgr::verbose,
                     fmt::format("IsTimeToFixedUpdate count: {}. catchup-delay: {}ms", count, elapsedMs));
    for (std::int64_t i = 0; i < count; ++i) {
        // A backlog is worked off only within half a period; the steps cut off are dropped.
        if (i > 0 && static_cast<double>((TickNowNs() - start) / kTickNsPerMs) > 0.5 * period) {
            CLogMgr::Log(CLogMgr::verbose, fmt::format("consecutive fixed updates, stopped at: {}", i));
            CLogMgr::Log(CLogMgr::verbose, fmt::format("IsTimeToFixedUpdate count: {} (actual)", i));
            break;
        }
        const int32_t id = core.fixed_update_count;
        // Holds the step's number while the step runs and goes back to -1 afterwards, so a value
        // of 0 or more means a fixed step is in progress.
        core.core_fixedupdate_frame_id = id;
        core.fixed_update_count = id < 0 ? 0 : id + 1;
        if (CObjMgr::Exists())
            CObjMgr::GetInstance().Update_Fixed(period);
        if (CTweenMgr::Exists())
            CTweenMgr::GetInstance().Update_Fixed(period);
        core.core_fixedupdate_frame_id = -1;
    }
    // Advances by the full count even if the loop stopped early, which is what drops the remaining
    // steps instead of leaving them owed.
    time.AdvanceFixedClock(static_cast<double>(static_cast<std::int64_t>(period * static_cast<double>(count))));
    // Continue checks run only in steps with a fixed update.
    if (count > 0 && CColliderMgr::Exists())
        CColliderMgr::GetInstance().UpdateAll();
}

// force skips the due test and the auto shader update and is passed on to the renderer, but it
// does not override DrawsFrames.
void CoreMgr::Draw(bool force)
{
    // Both values are set before any early return, because IdleWaitNs reads them even when this
    // call draws nothing.
    _presented = false;
    _draw_stamp_ns = TickNowNs();
    CoreVariables& core = CoreHelper::CoreVars();
    if (!DrawsFrames())
        return;
    ++core.core_render_frame_id;
    CCameraMgr* camera = CCameraMgr::Exists() ? &CCameraMgr::GetInstance() : nullptr;
    if (camera)
        camera->_recompute_pending = true;
    if (!CTimeMgr::Exists())
        return;
    CTimeMgr& time = CTimeMgr::GetInstance();
    // Under vsync the buffer swap sets the pace, so the time manager is not asked whether a render
    // is due.
    if (!force && !CoreHelper::IsVSyncOn() && !time.IsRenderDue())
        return;

    // A paused engine leaves out the last object update, but the matrices are still recomputed,
    // since the camera goes on updating during a pause.
    if (core.engineState != EngineState::paused) {
        if (!force && CRenderMgr::Exists())
            CRenderMgr::GetInstance().UpdateAutoShader();
        if (CObjMgr::Exists())
            CObjMgr::GetInstance().Update_Last();
    }
    if (camera)
        camera->RecomputeMatrices();
    // Counted drawn or not: the frame's time passes for what animates while drawing.
    time.AddRenderFrame();
    CRenderMgr* render = CRenderMgr::Exists() ? &CRenderMgr::GetInstance() : nullptr;
    if (render) {
        // At rest the window keeps showing the last frame.
        if (!render->RenderIfChanged(force))
            return;
        // The window still shows the picture to keep.
        if (render->KeptWindowPicture())
            return;
    }
    // A save's screenshot is read back from the frame, not presented.
    if (core.engineState == EngineState::save_screenshot) {
        // This frame is not swapped to the window, so the next one has to be drawn even if nothing
        // changes in between.
        if (render)
            render->RedrawNextFrame();
        return;
    }
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    if (_app)
        _app->swapBuffers();
    _presented = true;
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
}

bool CoreMgr::DrawsFrames() const
{
    const CoreVariables& core = CoreHelper::CoreVars();
    // A headless host has no window and skips this test. For other application types a missing
    // _app counts as minimised, so nothing is drawn.
    const bool minimised = core.app_type != 3 && !(_app && _app->isWindowNotMinimized());
    return !minimised && core.draw_enabled && !core.background_throttle;
}

// Nanoseconds the loop may rest before the next tick; zero means go on at once. After game over it
// is zero, so the tick that closes the engine is not delayed.
std::int64_t CoreMgr::IdleWaitNs() const
{
    if (!CTimeMgr::Exists() || CoreHelper::CoreVars().gameover.load())
        return 0;
    const CTimeMgr& time = CTimeMgr::GetInstance();
    if (CoreHelper::IsVSyncOn()) {
        // The swap of a presented frame already waits for the display. Without one nothing has
        // blocked, so the rest of the display period is waited out here: at 60 Hz, 5 ms after the
        // draw began, about 11.7 ms remain.
        if (_presented)
            return 0;
        return std::max<std::int64_t>(0, static_cast<std::int64_t>(DisplayLapseMs() * 1e6) - (TickNowNs() - _draw_stamp_ns));
    }
    // Whichever of update and render falls due first ends the wait, and an overdue one gives zero.
    return std::max<std::int64_t>(0, std::min(time.NsUntilUpdateDue(), time.NsUntilRenderDue()));
}

void CoreMgr::UpdateWindowTitle()
{
    const CoreVariables& core = CoreHelper::CoreVars();
    if (core.app_type != 1 || !_app)
        return;
    WindowTitleInfo info;
    info.novel_title = core.novel_title;
    if (CoreHelper::SysVars_Exists())
        info.title_suffix = CoreHelper::SysVars().title_suffix.getCurVal();
    info.display_fps = core.display_fps;
    info.display_ram = core.display_ram;
    info.display_script = core.display_script;
    info.display_patch_source = core.display_patch_source;
    if (CTimeMgr::Exists()) {
        info.render_fps = CTimeMgr::GetInstance().GetRenderFPSCount();
        info.update_fps = CTimeMgr::GetInstance().GetUpdateFPSCount();
    }
    info.ram_mb = GetMemoryUsedMB();
    // Without a main parser the script path stays unset, and MakeWindowTitle then leaves out both
    // the script and the patch source.
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser()) {
        const Parser& mainParser = *CParserMgr::GetInstance().GetParsers().front();
        info.script_path = mainParser.getCurScriptFilepath().GetFilepathFromTop();
        info.patch_source = mainParser.stream_source;
    }
    _app->setWindowTitle(MakeWindowTitle(info));
}

// Builds the title from info alone and reads no engine state. With fps, RAM and script shown, the
// bracket reads like (fps render: 60 update: 500 RAM: 300mb main.txt).
std::string CoreMgr::MakeWindowTitle(const WindowTitleInfo& info)
{
    std::wstring title = info.novel_title + info.title_suffix + L" - Zavren" + L" (Tolvex Engine)" + L" ";
    if (info.display_fps || info.display_ram) {
        std::wstring bracket;
        if (info.display_fps)
            bracket += fmt::format(L"fps render: {} update: {}", info.render_fps, info.update_fps);
        if (info.display_ram)
            bracket += fmt::format(L"{}RAM: {}mb", bracket.empty() ? L"" : L" ", info.ram_mb);
        // The script path joins a bracket that the fps or RAM display has opened and does not open
        // one itself. One leading slash is removed from it.
        if (info.display_script && info.script_path) {
            std::wstring path = *info.script_path;
            if (!path.empty() && path.front() == L'/')
                path.erase(0, 1);
            bracket += (bracket.empty() ? L"" : L" ") + path;
        }
        title += L"(" + bracket + L")";
    }
    if (info.display_patch_source && info.script_path && !info.patch_source.empty()) {
        std::wstring overlay = info.patch_source;
        // One trailing slash is cut, so a source of mods/a/ is shown as (mods/a).
        if (overlay.back() == L'/')
            overlay.pop_back();
        title += L" (" + overlay + L")";
    }
    return NHelper::ws2s(title);
}

}  // namespace zav
