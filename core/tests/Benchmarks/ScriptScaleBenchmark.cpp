// How the cost of script work grows with the scene and the script: creating N objects through `cg`
// lines with drawing held, in play mode and in the editor's host (which keeps every line's records),
// and one save without a picture, one slot load and one rollback step on a short and on a long
// script. It reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_script_scale
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null taskset -c 2 ./build-rel/core/tests/bench_script_scale
// Creating 10,000 objects should cost at most 12 times creating 1,000, and under 0.5 s; a save on a
// 100,000-line script at most 1.5 times the same save on a 100-line one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

std::string CreationScript(int count)
{
    std::string text = ".allowRender false\n";
    text.reserve(static_cast<size_t>(count) * 24);
    for (int i = 0; i < count; ++i) {
        text += fmt::format("cg s{} dot.png {} {} 0\n", i, i % 1280, i % 720);
        // The parser reads at most 5,000 lines in one turn; every turn also updates the whole scene.
        if (i % 4000 == 3999)
            text += "wait 1\n";
    }
    return text;
}

void CreateObjects(benchmark::State& state, const Testing::ScriptHost::Options& options)
{
    const auto count = static_cast<int>(state.range(0));
    const std::string script = CreationScript(count);
    const std::wstring last = L"s" + std::to_wstring(count - 1);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<Testing::ScriptHost>(options);
        host->WriteFile("Data/Images/dot.png", Testing::SolidPngBytes(8, 8, {255, 255, 255, 255}));
        if (!host->Start(script)) {
            state.SkipWithError("no start");
            break;
        }
        state.ResumeTiming();

        // The first line's image comes from the loader's thread; steps cost little while it does.
        // The editor's host reads only when told to, a turn's worth of lines at a time.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        const auto done = [&] {
            return host->Main() && (options.playMode ? host->Main()->IsFinished() : host->Main()->isEOF());
        };
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            if (!options.playMode && host->Main()) {
                CParserMgr::GetInstance().ResetReadLinesSinceWait();
                host->Main()->ReadScript(host->Main()->readlineno + 4000);
            }
            host->Step();
        }
        const bool made = done();
        // What a turn makes is visited by the passes until it rests, three steps on: counted for
        // every count, or the smaller ones, whose last turns are most of them, would stop short.
        if (made)
            host->Steps(3);

        state.PauseTiming();
        if (!made || !CObjHelper::getObjWithName(last)) {
            state.SkipWithError(("the objects were not all made:\n" + host->Log()).c_str());
            break;
        }
        host.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = count;
}

void BM_CreateObjects(benchmark::State& state) { CreateObjects(state, {}); }
BENCHMARK(BM_CreateObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// Creating 100,000 should cost at most 11 times creating 10,000; one run of it takes seconds.
BENCHMARK(BM_CreateObjects)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

// Outside play mode every line keeps its own records of what it changed.
void BM_CreateObjectsInEditor(benchmark::State& state)
{
    CreateObjects(state, Testing::ScriptHost::Options::ForEditor());
}
BENCHMARK(BM_CreateObjectsInEditor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The main script waits on its first line for a minute of the fake clock; the rest is never read.
std::string WaitingScript(int lines)
{
    std::string text = "wait 60000\n";
    text.reserve(static_cast<size_t>(lines) * 40);
    for (int line = 2; line <= lines; ++line)
        text += fmt::format("cg filler{} dot.png 0 0 0 // line {}\n", line, line);
    return text;
}

void BM_SaveWithoutPicture(benchmark::State& state)
{
    Testing::ScriptHost host;
    host.WriteFile("Data/Images/dot.png", Testing::SolidPngBytes(8, 8, {255, 255, 255, 255}));
    if (!host.Start(WaitingScript(static_cast<int>(state.range(0))))) {
        state.SkipWithError("no start");
        return;
    }
    host.Steps(3);
    if (!host.Main() || host.Main()->readlineno != 1 || host.Main()->GetLines().size() != static_cast<size_t>(state.range(0))) {
        state.SkipWithError(("the main script is not waiting on its first line:\n" + host.Log()).c_str());
        return;
    }
    for (auto _ : state) {
        if (host.Run(L"save 1") != CommandResult::success) {
            state.SkipWithError(("the save failed:\n" + host.Log()).c_str());
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SaveWithoutPicture)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

// The main script waiting on its first line, as BM_SaveWithoutPicture has it; false after the error.
bool StartWaiting(benchmark::State& state, Testing::ScriptHost& host)
{
    host.WriteFile("Data/Images/dot.png", Testing::SolidPngBytes(8, 8, {255, 255, 255, 255}));
    if (!host.Start(WaitingScript(static_cast<int>(state.range(0))))) {
        state.SkipWithError("no start");
        return false;
    }
    host.Steps(3);
    if (!host.Main() || host.Main()->readlineno != 1) {
        state.SkipWithError(("the main script is not waiting on its first line:\n" + host.Log()).c_str());
        return false;
    }
    return true;
}

void BM_LoadSlot(benchmark::State& state)
{
    Testing::ScriptHost host;
    if (!StartWaiting(state, host))
        return;
    if (host.Run(L"save 1") != CommandResult::success) {
        state.SkipWithError(("the save failed:\n" + host.Log()).c_str());
        return;
    }
    for (auto _ : state) {
        if (host.Run(L"load 1") != CommandResult::success || !host.Main() || host.Main()->readlineno != 1) {
            state.SkipWithError(("the load failed:\n" + host.Log()).c_str());
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadSlot)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

// Each step goes back to the point on line 1 from one line further on; the step itself takes the
// point again at the restored line.
void BM_RollbackStep(benchmark::State& state)
{
    Testing::ScriptHost host;
    if (!StartWaiting(state, host))
        return;
    if (host.Run(L"rollback_point") != CommandResult::success) {
        state.SkipWithError(("no rollback point:\n" + host.Log()).c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        host.Main()->readlineno = 2;
        state.ResumeTiming();
        if (host.Run(L"rollback") != CommandResult::success || !host.Main() || host.Main()->readlineno != 1) {
            state.SkipWithError(("the rollback failed:\n" + host.Log()).c_str());
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RollbackStep)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
