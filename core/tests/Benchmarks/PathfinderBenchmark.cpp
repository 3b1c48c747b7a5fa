// How fast the path finder binds a tile layer, answers a long route and gathers the cells tile
// objects hold, on a headless engine. It reports; it gates nothing.
//   /work/wt/zbench <worktree> bench_pathfinder; taskset -c 0 <worktree>/build-bench/core/tests/bench_pathfinder
// On one core: binding a 512 x 512 layer with every seventh cell empty under 5 ms and a 511-cell
// route on it under 20 us; the per-step update with 500 tile objects under 0.5 ms; binding a
// 2048 x 2048 open layer under 50 ms with a walk table of at most 512 KiB.
#include <benchmark/benchmark.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Platform/Console.h"
#include "Support/TileSceneHost.h"

namespace zav {
namespace {

// A started host with one square layer "big_ground" of side cells bound as the walk area; the log
// kept off the terminal.
struct BenchScene {
    explicit BenchScene(int side, bool holes)
    {
        std::vector<int64_t> gids(static_cast<size_t>(side) * static_cast<size_t>(side), 1);
        // Every seventh cell is empty, but for the first row, which a route runs along.
        if (holes)
            for (size_t i = static_cast<size_t>(side); i < gids.size(); ++i)
                if (i % 7 == 6)
                    gids[i] = 0;
        host.WriteMap("big.json", side, side, 32, {{"ground", gids}});
        ok = host.StartEmpty() && host.RunFetched(L"tilemap big big.json 0 0 0 10") == CommandResult::success &&
             host.Run(L"walkArea big_ground") == CommandResult::success;
    }

    std::ostringstream notes, errors;
    Console::Redirect debug{Console::Channel::debug, notes};
    Console::Redirect error{Console::Channel::error, errors};
    Testing::TileSceneHost host;
    bool ok = false;
};

void BM_Bind512(benchmark::State& state)
{
    BenchScene scene(512, true);
    if (!scene.ok) {
        state.SkipWithError("the layer did not bind");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CPathfinderMgr::GetInstance().setWalkArea(L"big_ground"));
}
BENCHMARK(BM_Bind512)->Unit(benchmark::kMillisecond);

void BM_Route511(benchmark::State& state)
{
    BenchScene scene(512, true);
    if (!scene.ok) {
        state.SkipWithError("the layer did not bind");
        return;
    }
    size_t cells = 0;
    for (auto _ : state) {
        cells = CPathfinderMgr::GetInstance().GetRoute({0, 0}, {511, 0}).size();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_Route511)->Unit(benchmark::kMicrosecond);

void BM_Update500TileObjects(benchmark::State& state)
{
    BenchScene scene(512, false);
    for (int i = 0; scene.ok && i < 500; ++i)
        scene.ok = scene.host.RunFetched(L"walkAreaCG w" + std::to_wstring(i) + L" hero.png " + std::to_wstring(i) +
                                         L" 1 5 0 0") == CommandResult::success;
    if (!scene.ok) {
        state.SkipWithError("the scene was not made");
        return;
    }
    for (auto _ : state)
        CPathfinderMgr::GetInstance().Update();
}
BENCHMARK(BM_Update500TileObjects)->Unit(benchmark::kMicrosecond);

void BM_Bind2048(benchmark::State& state)
{
    BenchScene scene(2048, false);
    if (!scene.ok) {
        state.SkipWithError("the layer did not bind");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CPathfinderMgr::GetInstance().setWalkArea(L"big_ground"));
    state.counters["table_KiB"] = static_cast<double>(CPathfinderMgr::GetInstance().WalkTableBytes()) / 1024.0;
}
BENCHMARK(BM_Bind2048)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
