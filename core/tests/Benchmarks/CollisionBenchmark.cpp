// How long one collision update (detection and settling) takes for a crowded scene and for a tile
// layer's colliders with a few walkers. It reports; it gates nothing.
//   /work/wt/zbench <worktree> bench_collision, then <worktree>/build-bench/core/tests/bench_collision
//   with taskset -c 0 for one core.
// 5,000 rectangles in four groups should update in under 5 ms, 4,096 tile colliders and 16
// walkers in under 1 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "Code/88.Managers/ColliderMgr/CollisionHost.h"

namespace zav {
namespace {

using Result = CColliderMgr::CollisionResult;

// A check of groups no collider has: the update runs in full and queues nothing.
void IdleCheck(Testing::CollisionHost& host)
{
    host.mgr().AddCollisionCheck(L"nobody", L"none", CColliderMgr::CollisionType::collision_start, L"x", L"");
}

void RunUpdates(benchmark::State& state, Testing::CollisionHost& host)
{
    host.Frame();
    size_t pairs = 0;
    for (auto _ : state) {
        host.mgr().BeginFrame();
        host.mgr().Update({Result::collision_start, Result::collision_exit});
        pairs = host.mgr().get_collided_pairs_cur_frame().size();
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["colliders"] = static_cast<double>(host.mgr().get_collider_objs_cur_frame().size());
    state.counters["pairs"] = static_cast<double>(pairs);
}

void BM_Rectangles5000(benchmark::State& state)
{
    Testing::CollisionHost host;
    IdleCheck(host);
    std::mt19937 random(5000);
    std::uniform_real_distribution<float> place(0, 4000);
    const wchar_t* groups[] = {L"a", L"b", L"c", L"d"};
    for (int i = 0; i < 5000; ++i)
        host.Rect(L"r" + std::to_wstring(i), groups[i % 4], place(random), place(random), 24, 24);
    RunUpdates(state, host);
}
BENCHMARK(BM_Rectangles5000)->Unit(benchmark::kMillisecond);

void BM_TileLayer4096With16Walkers(benchmark::State& state)
{
    Testing::CollisionHost host;
    IdleCheck(host);
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 64; ++column)
            host.Rect(L"t" + std::to_wstring(row * 64 + column), L"wall", column * 32.0f + 16, row * 32.0f + 16, 32,
                      32);
    std::mt19937 random(16);
    std::uniform_real_distribution<float> place(0, 2048);
    for (int i = 0; i < 16; ++i)
        host.Rect(L"w" + std::to_wstring(i), L"walker", place(random), place(random), 24, 24);
    RunUpdates(state, host);
}
BENCHMARK(BM_TileLayer4096With16Walkers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
