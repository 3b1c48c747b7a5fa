// The per-frame object passes of 1,000 moving sprites, as the sprite figure of tools/bench/run.sh
// moves them: one update step of a 60 Hz frame (first, normal and fixed passes, tweens) and the last
// pass before a draw. Headless, so no GL work: what a frame costs the main thread before it draws.
//   cmake --build build-rel --target bench_scene_passes
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null taskset -c 2 ./build-rel/core/tests/bench_scene_passes
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// A scene of sprites made with drawing held, every turn of lines a step, then ten steps on: `still`
// of them stay where they are, `moving` (named m0, m1, …) move back and forth. False after the
// benchmark's error when it was not all made within minutes.
bool MakeSprites(benchmark::State& state, Testing::ScriptHost& host, int still, int moving)
{
    std::string script = "allowRender false\n";
    script.reserve(static_cast<size_t>(still + moving) * 32);
    for (int i = 0; i < still; ++i) {
        script += fmt::format("cg s{} dot.png {} {} 10\n", i, (i * 37) % 1176, (i * 23) % 626);
        // The parser reads at most 5,000 lines in one turn.
        if (i % 4000 == 3999)
            script += "wait 1\n";
    }
    for (int i = 0; i < moving; ++i)
        script += fmt::format("cg m{} dot.png {} {} 10\n", i, (i * 37) % 1176, (i * 23) % 626);
    script += "loop 2 move2 m.* 40 30 1000 a1\nwait 3600000\n";

    const std::wstring last = moving > 0 ? L"m" + std::to_wstring(moving - 1) : L"s" + std::to_wstring(still - 1);
    host.WriteFile("Data/Images/dot.png", Testing::SolidPngBytes(64, 64, {255, 255, 255, 255}));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    bool made = host.Start(script);
    while (made && !CObjHelper::getObjWithName(last)) {
        if (std::chrono::steady_clock::now() > giveUp)
            made = false;
        // The first image comes from the loader's thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host.Step(2.0);
    }
    if (!made) {
        state.SkipWithError(("the sprites were not all made:\n" + host.Log()).c_str());
        return false;
    }
    host.Steps(10, 16.0);
    return true;
}

// One update step of a 60 Hz frame, then the last pass before a draw, which takes the draw's frame id.
void StepAndLastPass(Testing::ScriptHost& host)
{
    host.Step(16.0);
    ++host.Core().core_render_frame_id;
    CObjMgr::GetInstance().Update_Last();
}

void BM_MovingSpritesFrame(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    Testing::ScriptHost host;
    if (!MakeSprites(state, host, 0, count))
        return;
    for (auto _ : state)
        StepAndLastPass(host);
    state.counters["sprites"] = count;
}
BENCHMARK(BM_MovingSpritesFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

// One update step of N still sprites of which 10 move, drawing held: a step should cost what moves,
// so 100,000 should cost little more than 10,000.
void BM_StillSpritesStep(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    Testing::ScriptHost host;
    if (!MakeSprites(state, host, count, 10))
        return;
    for (auto _ : state)
        StepAndLastPass(host);
    state.counters["sprites"] = count;
}
BENCHMARK(BM_StillSpritesStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
