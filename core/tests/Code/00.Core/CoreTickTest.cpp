// The core's frame on a headless host with the managers a frame needs: the vsync pacing and its
// accumulator, the idle gate and long frames without vsync, the unpaced modes, the paused state,
// the fixed steps, the vsync switch, the draw and the window title.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Support/CheckCapture.h"
#include "Support/EngineGame.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Deltas = std::vector<double>;

constexpr double kLowCpuStep = 1000.0 / 120.0;

// A scene object that records the delta of every update step and the id of every fixed step.
class StepProbe : public Testing::Probe {
public:
    explicit StepProbe(const std::wstring& name) : Probe(name) {}

    void Update(double ms) override
    {
        deltas.push_back(ms);
        if (onStep)
            onStep(deltas.size());
        Probe::Update(ms);
    }
    void Update_Fixed(double ms) override
    {
        fixedIds.push_back(CoreHelper::CoreVars().core_fixedupdate_frame_id);
        fixedDeltas.push_back(ms);
        Probe::Update_Fixed(ms);
    }

    Deltas deltas;
    std::vector<int32_t> fixedIds;
    Deltas fixedDeltas;
    // Runs inside each update step with the number of steps so far.
    std::function<void(size_t)> onStep;
};

// A headless engine in play mode with a time manager, an object manager holding the probe, the
// input and camera managers, and a layer manager with a main script that has nothing left to read.
class CoreTickTest : public ::testing::Test {
protected:
    CoreTickTest() : game(HeadlessOptions())
    {
        EXPECT_TRUE(core().Init());
        CoreHelper::CoreVars().gameplaymode = true;
        CTimeMgr::Create();
        CObjMgr::Create();
        CInputMgr::Create();
        CCameraMgr::Create(CoreHelper::Entities().pCamera);
        CVNLayerMgr::Create();
        auto mainParser = Parser::CreateWithContent(L"main", L"", ScriptType::MAIN_STACK_SCRIPT);
        mainParser->reset_with_content(NFilepath(L"Scripts/main.txt"), L"");
        CParserMgr::Create().PushParser(mainParser);
        probe = std::make_shared<StepProbe>(L"probe");
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(probe));
        // Adding it ran its first update.
        probe->deltas.clear();
    }

    // A frame that works as it should reports nothing.
    void TearDown() override { EXPECT_EQ(FailedCheckCounts::Total(), _checksBefore); }

    static Testing::EngineGame::Options HeadlessOptions()
    {
        Testing::EngineGame::Options options;
        options.appType = 3;
        options.logMgrFirst = false;
        return options;
    }

    CoreMgr& core() { return CoreMgr::GetInstance(); }
    CTimeMgr& time() { return CTimeMgr::GetInstance(); }
    CoreVariables& vars() { return CoreHelper::CoreVars(); }

    // The deltas of the update steps one tick ran.
    Deltas TickDeltas(int mode = 0)
    {
        probe->deltas.clear();
        core().Tick(mode);
        return probe->deltas;
    }

    static void ExpectDeltas(const Deltas& actual, const Deltas& expected)
    {
        ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << "step " << i;
    }

    Testing::EngineGame game;
    std::shared_ptr<StepProbe> probe;

private:
    long _checksBefore = FailedCheckCounts::Total();
};

TEST_F(CoreTickTest, VsyncPacingConsumesElapsedTimeInStepsAndKeepsTheRest)
{
    struct Case {
        const char* name;
        int lowCpu;
        // Elapsed milliseconds before each tick after the first.
        std::vector<double> elapsed;
        std::vector<Deltas> deltas;
        double accumulator;
        // The first step of the first measured tick switches the low-CPU mode on.
        bool switchLowCpuInStep = false;
    };
    const Case cases[] = {
        {"five 2 ms steps and one zero-delta step", 0, {10.0}, {{2, 2, 2, 2, 2, 0}}, 0.0},
        {"less than a low-CPU step waits for the next tick",
         1,
         {3.0, 6.0},
         {{0}, {kLowCpuStep, 0}},
         9.0 - kLowCpuStep},
        // The step just run is consumed, not the larger one the step switched to.
        {"a step that switches the low-CPU mode on", 0, {10.0}, {{2, 0}}, 8.0, true},
        {"a stall is capped and consumed in one step", 0, {5000.0}, {{1500}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreMgr::ResetProcessStateForTests();
        vars().vsync = true;
        vars().cpu_low_usage_mode = c.lowCpu;
        probe->onStep = nullptr;
        time().SetUpdateDeltaMs(0);
        // The first tick applies vsync and measures nothing.
        ExpectDeltas(TickDeltas(), {0});

        if (c.switchLowCpuInStep)
            probe->onStep = [this](size_t step) {
                if (step == 1)
                    vars().cpu_low_usage_mode = 1;
            };
        for (size_t tick = 0; tick < c.elapsed.size(); ++tick) {
            game.clock.AdvanceMs(c.elapsed[tick]);
            ExpectDeltas(TickDeltas(), c.deltas[tick]);
        }
        EXPECT_NEAR(CoreMgr::GetVsyncAccumulatorMs(), c.accumulator, 1e-9);
    }
}

TEST_F(CoreTickTest, ZeroDeltaStepsOfTheMaxModeEndWithTheBudgetOfADisplayWithoutRate)
{
    vars().vsync = true;
    time().SetDisplayRefreshRate(0);
    CoreHelper::SysVars().update_fps_max_mode.setCurVal(true);
    // Each step takes 1 ms of wall time.
    probe->onStep = [this](size_t) { game.clock.AdvanceMs(1.0); };

    const Deltas deltas = TickDeltas();
    // 0.7 of 1000/60 ms.
    EXPECT_EQ(deltas, Deltas(12, 0.0));
}

TEST_F(CoreTickTest, RegularStepsStopAtAQuarterOfTheDisplayPeriodAndTheRestGoesInOneStep)
{
    vars().vsync = true;
    core().Tick(0);
    // Each step takes 2 ms of wall time.
    probe->onStep = [this](size_t) { game.clock.AdvanceMs(2.0); };
    game.clock.AdvanceMs(20.0);
    // 2 ms steps until a quarter of 1000/60 ms has passed, then the other 14 ms at once.
    ExpectDeltas(TickDeltas(), {2, 2, 2, 14});
    EXPECT_EQ(CoreMgr::GetVsyncAccumulatorMs(), 0.0);
}

TEST_F(CoreTickTest, WithoutVsyncThreeLongFramesInARowAreSkippedAndTheFourthRuns)
{
    vars().vsync = false;
    core().Tick(0);
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        CheckCapture capture;
        game.clock.AdvanceMs(1200.0);
        const Deltas deltas = TickDeltas();
        const std::string skipped = "skipping odd long-delay frame. delta-ms: 1200. count: " + std::to_string(frame);
        if (frame < 4) {
            EXPECT_TRUE(deltas.empty());
            EXPECT_EQ(capture.Count(skipped), 1) << capture.Text();
        } else {
            ExpectDeltas(deltas, {1200});
            EXPECT_EQ(capture.Count("skipping odd long-delay frame"), 0);
        }
    }
}

TEST_F(CoreTickTest, WithoutVsyncAnIdleTickSleepsAsTheLowCpuModeAllows)
{
    struct Action {
        double advanceMs;
        bool stepRan;
        size_t sleepsSoFar;
    };
    struct Case {
        const char* name;
        bool playMode;
        int lowCpu;
        std::vector<Action> actions;
    };
    const Case cases[] = {
        // The loop spins: an idle tick never sleeps.
        {"play mode, low-CPU 0", true, 0, {{0, false, 0}, {0, false, 0}, {2, true, 0}, {0, false, 0}, {1, false, 0}}},
        // One 1 ms sleep per update period, and only 5 ms after the previous one.
        {"play mode, low-CPU 2",
         true,
         2,
         {{0, false, 0},
          {5, true, 0},
          {0, false, 1},
          {0, false, 1},
          {1, true, 1},
          {0, false, 1},
          {4, true, 1},
          {0, false, 2}}},
        // Outside play mode the first idle tick after each update sleeps.
        {"editing", false, 0, {{0, false, 1}, {0, false, 1}, {1, true, 1}, {0, false, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreMgr::ResetProcessStateForTests();
        vars().vsync = false;
        vars().gameplaymode = c.playMode;
        vars().cpu_low_usage_mode = c.lowCpu;
        game.clock.sleeps.clear();
        time().ResetClocks();
        for (size_t i = 0; i < c.actions.size(); ++i) {
            SCOPED_TRACE(i);
            game.clock.AdvanceMs(c.actions[i].advanceMs);
            EXPECT_EQ(core().Tick(0), c.actions[i].stepRan);
            EXPECT_EQ(game.clock.sleeps.size(), c.actions[i].sleepsSoFar);
        }
        for (const auto ns : game.clock.sleeps)
            EXPECT_EQ(ns, 1'000'000);
    }
}

TEST_F(CoreTickTest, UnpacedModesRunOneStepWithoutCountingAFrame)
{
    struct Case {
        int mode;
        double delta;
    };
    // Mode 1 steps with 0, mode 2 with the previous step's delta. Objects refuse a second update with
    // a delta at one frame id, which is what mode 2 gives them.
    vars().check_frame_ids = false;
    for (const Case& c : {Case{1, 0.0}, Case{2, 7.5}}) {
        SCOPED_TRACE(c.mode);
        vars().vsync = true;
        time().SetUpdateDeltaMs(7.5);
        const int32_t frameId = vars().core_update_frame_id;
        game.clock.AdvanceMs(50.0);
        EXPECT_TRUE(core().Tick(c.mode));
        ExpectDeltas(probe->deltas, {c.delta});
        probe->deltas.clear();
        EXPECT_EQ(vars().core_update_frame_id, frameId);
    }
    // A paced step counts.
    const int32_t frameId = vars().core_update_frame_id;
    core().Tick(0);
    EXPECT_GT(vars().core_update_frame_id, frameId);
}

TEST_F(CoreTickTest, APausedStepRunsInputAndCameraAndDropsRemovableEventFunctions)
{
    std::vector<std::string> ran;
    const auto record = [&ran](std::string tag) { return [&ran, tag] { ran.push_back(tag); }; };
    core().PushEventFunction(EventFunction::Collision(L"c", record("collision")), EventFunctionPushMode::unique_id);
    core().PushEventFunction(EventFunction::Collision(L"k", record("compulsory")), EventFunctionPushMode::compulsory);
    core().PushEventFunction(EventFunction::Persistent(L"p", record("persistent")), EventFunctionPushMode::unique_id);
    core().PushEventFunction_lazy(EventFunction::KeyTrigger(L"key:a", record("key")), EventFunctionPushMode::unique_id);
    core().PushEventFunction_immediate(EventFunction::ParseEvent(L"e", record("event")),
                                       EventFunctionPushMode::unique_id);
    vars().engineState = EngineState::paused;

    EXPECT_TRUE(core().Tick(1));
    EXPECT_TRUE(probe->deltas.empty());
    EXPECT_TRUE(ran.empty());
    std::vector<std::wstring> left;
    for (const auto& entry : core().get_eventFunctionQueue())
        left.push_back(entry.function.id);
    EXPECT_EQ(left, (std::vector<std::wstring>{L"k", L"p"}));
    EXPECT_FALSE(core().HasQueuedEventOfKind(EventFunctionKind::key_trigger));
    EXPECT_FALSE(core().HasQueuedEventOfKind(EventFunctionKind::parse_event));

    // Back to normal, the kept ones run.
    vars().engineState = EngineState::normal;
    core().Tick(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"compulsory", "persistent"}));
}

TEST_F(CoreTickTest, WithoutAScriptKeysAreResetAndEventFunctionsCleared)
{
    bool ran = false;
    core().PushEventFunction(EventFunction::Collision(L"c", [&ran] { ran = true; }), EventFunctionPushMode::unique_id);
    CVNLayerMgr::GetInstance()._enabled = false;
    core().Tick(1);
    EXPECT_TRUE(probe->deltas.empty());
    EXPECT_FALSE(core().HasQueuedEventOfKind(EventFunctionKind::collision));
    EXPECT_FALSE(ran);
}

TEST_F(CoreTickTest, FixedStepsTakeTheirIdsInTurnAndDropWhatIsLeftOfTheBacklog)
{
    const std::int64_t fixedStart = time().GetFixedUpdateClock();
    vars().fixed_update_count = 7;
    game.clock.AdvanceMs(45.0);
    core().IsTimeToFixedUpdate();
    EXPECT_EQ(probe->fixedIds, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(probe->fixedDeltas, (Deltas{20.0, 20.0}));
    EXPECT_EQ(vars().fixed_update_count, 9);
    EXPECT_EQ(vars().core_fixedupdate_frame_id, -1);
    EXPECT_EQ(time().GetFixedUpdateClock(), fixedStart + 40'000'000);

    // Through the manager pass the fixed clock then comes up to now: the other 5 ms are dropped.
    probe->fixedIds.clear();
    game.clock.AdvanceMs(45.0 - 5.0);
    core().UpdateManagers(0);
    EXPECT_EQ(probe->fixedIds, (std::vector<int32_t>{9, 10}));
    EXPECT_EQ(vars().fixed_update_count, 11);
    EXPECT_EQ(time().GetFixedUpdateClock(), game.clock.NowNs());
}

TEST_F(CoreTickTest, ABacklogOfTheMaximumDeltaIsSkippedWithoutAFixedStep)
{
    const std::int64_t fixedStart = time().GetFixedUpdateClock();
    CheckCapture capture;
    game.clock.AdvanceMs(1600.0);
    core().IsTimeToFixedUpdate();
    EXPECT_TRUE(probe->fixedIds.empty());
    EXPECT_EQ(capture.Count("skipping fixed update due to dt_ms_from_now high. value: 1600"), 1) << capture.Text();
    EXPECT_EQ(time().GetFixedUpdateClock(), fixedStart + 1'600'000'000);
}

TEST_F(CoreTickTest, ConsecutiveFixedStepsStopAfterHalfAPeriod)
{
    // Each fixed step takes 11 ms of wall time: the second one would start past 10 ms.
    probe->onStep = nullptr;
    game.clock.AdvanceMs(65.0);
    const std::int64_t fixedStart = time().GetFixedUpdateClock();
    struct Slow : public Testing::Probe {
        explicit Slow(Testing::FakeClock& clock) : Probe(L"slow"), clock(clock) {}
        void Update_Fixed(double ms) override
        {
            clock.AdvanceMs(11.0);
            Probe::Update_Fixed(ms);
        }
        Testing::FakeClock& clock;
    };
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(std::make_shared<Slow>(game.clock)));
    CheckCapture capture;
    core().IsTimeToFixedUpdate();
    EXPECT_EQ(probe->fixedIds.size(), 1u);
    EXPECT_EQ(capture.Count("consecutive fixed updates, stopped at: 1"), 1) << capture.Text();
    // The full count of three periods is dropped all the same.
    EXPECT_EQ(time().GetFixedUpdateClock(), fixedStart + 60'000'000);
}

TEST_F(CoreTickTest, VsyncIsAppliedOnTheFirstTickAndWhenItChanges)
{
    struct Step {
        bool vsync;
        std::vector<bool> calls;
    };
    const Step steps[] = {{false, {false}}, {false, {false}}, {true, {false, true}}, {true, {false, true}}};
    CheckCapture capture;
    for (const Step& step : steps) {
        vars().vsync = step.vsync;
        game.clock.AdvanceMs(3.0);
        core().Tick(0);
        EXPECT_EQ(game.host.swapIntervals, step.calls);
    }
    EXPECT_EQ(capture.Count("vsync: false"), 1) << capture.Text();
    EXPECT_EQ(capture.Count("vsync: true"), 1);
}

TEST_F(CoreTickTest, DrawPresentsOnlyWhenAFrameIsDue)
{
    struct Case {
        const char* name;
        bool vsync;
        double advanceMs;
        bool force;
        EngineState state;
        bool drawEnabled;
        bool rendered;
        bool swapped;
        bool counted;
    };
    const Case cases[] = {
        {"render period not passed", false, 5.0, false, EngineState::normal, true, false, false, true},
        {"render period passed", false, 20.0, false, EngineState::normal, true, true, true, true},
        {"vsync draws every frame", true, 0.0, false, EngineState::normal, true, true, true, true},
        {"forced", false, 0.0, true, EngineState::normal, true, true, true, true},
        {"a save's screenshot is not presented", false, 0.0, true, EngineState::save_screenshot, true, true, false,
         true},
        {"drawing switched off", true, 20.0, false, EngineState::normal, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        time().ResetClocks();
        vars().vsync = c.vsync;
        vars().engineState = c.state;
        vars().draw_enabled = c.drawEnabled;
        game.host.swaps = 0;
        game.clock.AdvanceMs(c.advanceMs);
        const int32_t frameId = vars().core_render_frame_id;
        core().Draw(c.force);
        EXPECT_EQ(vars().core_render_frame_id, frameId + (c.counted ? 1 : 0));
        EXPECT_EQ(game.host.swaps, c.swapped ? 1 : 0);
        // A rendered frame is measured from the previous one.
        EXPECT_EQ(time().GetFrameDeltaMs() == c.advanceMs, c.rendered);
    }
    vars().engineState = EngineState::normal;
    vars().draw_enabled = true;
}

TEST_F(CoreTickTest, TheLoopMayWaitUntilTheNextUpdateOrFrameIsDue)
{
    constexpr std::int64_t kMs = 1'000'000;
    const auto displayNs = static_cast<std::int64_t>(static_cast<double>(1000.0f / 60.0f) * 1e6);
    struct Case {
        const char* name;
        bool vsync;
        // Whether the draw before may present: drawing switched off presents nothing.
        bool drawEnabled;
        double sinceDrawMs;
        std::int64_t waitNs;
    };
    const Case cases[] = {
        // The update period (500 per second) ends before the render period.
        {"without vsync, just after a frame", false, true, 0.0, 2 * kMs},
        {"without vsync, an update almost due", false, true, 1.5, kMs / 2},
        {"without vsync, an update overdue", false, true, 5.0, 0},
        // A presented frame waited for the display in the swap.
        {"with vsync, after a presented frame", true, true, 0.0, 0},
        {"with vsync, nothing presented", true, false, 5.0, displayNs - 5 * kMs},
        {"with vsync, nothing presented for a period", true, false, 20.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vars().vsync = c.vsync;
        vars().draw_enabled = c.drawEnabled;
        game.clock.AdvanceMs(20.0);
        core().Draw(false);
        time().ResetClocks();
        game.clock.AdvanceMs(c.sinceDrawMs);
        EXPECT_NEAR(static_cast<double>(core().IdleWaitNs()), static_cast<double>(c.waitNs), 1000.0);
    }
    vars().draw_enabled = true;
}

TEST_F(CoreTickTest, AHeadlessHostDrawsWhateverTheWindowSays)
{
    game.host.minimised = true;
    vars().vsync = true;
    core().Draw(false);
    EXPECT_EQ(game.host.swaps, 1);
    // Any other host skips the frame while its window is minimised.
    vars().app_type = 2;
    core().Draw(false);
    EXPECT_EQ(game.host.swaps, 1);
    vars().app_type = 3;
}

TEST_F(CoreTickTest, OnlyThePlayerSetsAWindowTitle)
{
    vars().vsync = true;
    vars().novel_title = L"My Game";
    for (int appType : {0, 2, 3, 4}) {
        vars().app_type = appType;
        core().Tick(1);
        core().UpdateWindowTitle();
    }
    EXPECT_TRUE(game.host.titles.empty());
    vars().app_type = 3;
}

TEST(CoreWindowTitle, TitleFromItsParts)
{
    CoreMgr::WindowTitleInfo example;
    example.novel_title = L"My Game";
    example.display_fps = true;
    example.display_ram = true;
    example.display_script = true;
    example.display_patch_source = true;
    example.render_fps = 60;
    example.update_fps = 500;
    example.ram_mb = 35;
    example.script_path = L"/scripts/start.txt";
    example.patch_source = L"Patch/";

    struct Case {
        const char* name;
        std::function<void(CoreMgr::WindowTitleInfo&)> change;
        std::string title;
    };
    const Case cases[] = {
        {"every switch on", {},
         "My Game - Zavren (Tolvex Engine) (fps render: 60 update: 500 RAM: 35mb scripts/start.txt) (Patch)"},
        {"every switch off",
         [](auto& info) {
             info.display_fps = info.display_ram = info.display_script = info.display_patch_source = false;
         },
         "My Game - Zavren (Tolvex Engine) "},
        {"memory only", [](auto& info) { info.display_fps = info.display_script = info.display_patch_source = false; },
         "My Game - Zavren (Tolvex Engine) (RAM: 35mb)"},
        {"memory and script", [](auto& info) { info.display_fps = false; },
         "My Game - Zavren (Tolvex Engine) (RAM: 35mb scripts/start.txt) (Patch)"},
        // The script is shown only inside the bracket of the rates.
        {"script only", [](auto& info) { info.display_fps = info.display_ram = false; },
         "My Game - Zavren (Tolvex Engine)  (Patch)"},
        {"no parser manager", [](auto& info) { info.script_path.reset(); },
         "My Game - Zavren (Tolvex Engine) (fps render: 60 update: 500 RAM: 35mb)"},
        {"not from an overlay", [](auto& info) { info.patch_source.clear(); },
         "My Game - Zavren (Tolvex Engine) (fps render: 60 update: 500 RAM: 35mb scripts/start.txt)"},
        {"a suffix and UTF-8 text",
         [](auto& info) {
             info.novel_title = L"\u00e9t\u00e9";
             info.title_suffix = L" - 2";
             info.display_ram = info.display_script = info.display_patch_source = false;
         },
         "\xc3\xa9t\xc3\xa9 - 2 - Zavren (Tolvex Engine) (fps render: 60 update: 500)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreMgr::WindowTitleInfo info = example;
        if (c.change)
            c.change(info);
        EXPECT_EQ(CoreMgr::MakeWindowTitle(info), c.title);
    }
}

TEST(CoreUpdateStep, StepSizeByPlayModeAndLowCpuMode)
{
    struct Case {
        bool playMode;
        int lowCpu;
        double step;
    };
    const Case cases[] = {{false, 0, 1000.0 / 60.0}, {false, 2, 1000.0 / 60.0}, {true, 1, 1000.0 / 120.0},
                          {true, 3, 1000.0 / 120.0}, {true, 0, 2.0}};
    for (const Case& c : cases) {
        CoreHelper::CoreVars().gameplaymode = c.playMode;
        CoreHelper::CoreVars().cpu_low_usage_mode = c.lowCpu;
        EXPECT_EQ(GetUpdateStepMs(), c.step);
    }
    CoreHelper::CoreVars(true);
}

}  // namespace
}  // namespace zav
