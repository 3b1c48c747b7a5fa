// How fast the parser opens and runs a long script headlessly. It reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target bench_parser
//   ./build-rel/core/tests/bench_parser
// Opening should stay within 50 ms and running above 200,000 lines per second on a 2-core machine.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include <fmt/format.h>

#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Platform/Console.h"
#include "Support/ParserGame.h"

namespace zav {
namespace {

constexpr int kScriptLines = 10000;
// A script that never waits is stopped after 5000 lines in one turn, so the generated one waits a
// frame now and then, as real scripts do far more often.
constexpr int kWaitEvery = 1000;
constexpr int kFrameCap = 2 * kScriptLines / kWaitEvery + 2;

// Plain command lines, comments and bookmarks, with a short wait every kWaitEvery lines.
std::string GenerateScript()
{
    std::string text;
    text.reserve(static_cast<size_t>(kScriptLines) * 32);
    for (int line = 1; line <= kScriptLines; ++line) {
        // Mid-block, so the script ends on a plain line.
        if (line % kWaitEvery == kWaitEvery / 2) {
            text += "wait 1\n";
            continue;
        }
        switch (line % 6) {
        case 0: text += fmt::format("// comment on line {}\n", line); break;
        case 1: text += fmt::format("noop bg{:02}.png 100 200\n", line % 100); break;
        case 2: text += fmt::format("bookmark part_{}\n", line); break;
        case 3: text += "noop \"quoted text\" fast  // trailing comment\n"; break;
        case 4: text += "noop a b c | noop d\n"; break;
        default: text += "\n"; break;
        }
    }
    return text;
}

// Keeps the log off the terminal while timing; errors are kept to be checked.
struct QuietLog {
    void Clear()
    {
        notes.str({});
        errors.str({});
    }

    std::ostringstream notes, errors;
    Console::Redirect debug{Console::Channel::debug, notes};
    Console::Redirect warning{Console::Channel::warning, notes};
    Console::Redirect error{Console::Channel::error, errors};
};

// A game whose Scripts/bench.txt is the generated script, with commands that do nothing.
struct BenchGame {
    BenchGame()
    {
        game.AddCommand(L"noop", [](const ParseInfo&) { return CommandResult::success; });
        // The bookmark command does nothing in the engine either.
        game.SwapHandler(CCommandMgr::GetInstance().Commands().bookmark,
                         [](const ParseInfo&) { return CommandResult::success; });
        game.WriteScript("bench.txt", GenerateScript());
    }

    Testing::ParserGame game;
    const NFilepath path{L"Scripts/bench.txt"};
};

void BM_OpenScript(benchmark::State& state)
{
    // First, so the set-up's and tear-down's entries stay off the terminal too.
    QuietLog quiet;
    BenchGame bench;
    for (auto _ : state) {
        std::shared_ptr<Parser> parser = Parser::Create(L"bench", bench.path, ScriptType::MAIN_STACK_SCRIPT);
        benchmark::DoNotOptimize(parser.get());

        state.PauseTiming();
        if (!parser || parser->GetLines().size() != static_cast<size_t>(kScriptLines)) {
            state.SkipWithError(fmt::format("the generated script did not open whole:\n{}", quiet.errors.str()).c_str());
            break;
        }
        // Every open reads the file again rather than taking the cached stream.
        parser.reset();
        CStreamLoadMgr::GetInstance().ReleaseUnused(true);
        quiet.Clear();
        state.ResumeTiming();
    }
    state.counters["lines"] = kScriptLines;
}
BENCHMARK(BM_OpenScript)->Unit(benchmark::kMillisecond);

void BM_RunScript(benchmark::State& state)
{
    // First, so the set-up's and tear-down's entries stay off the terminal too.
    QuietLog quiet;
    BenchGame bench;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh manager whose main parser is ready to read the script from its first line.
        if (!bench.game.Init("bench.txt")) {
            state.SkipWithError(fmt::format("the generated script did not open:\n{}", quiet.errors.str()).c_str());
            break;
        }
        Parser& main = bench.game.Main();
        quiet.Clear();
        state.ResumeTiming();

        frames = 0;
        while (!main.IsFinished() && frames < kFrameCap) {
            bench.game.Frame(16.0);
            ++frames;
        }

        state.PauseTiming();
        if (main.readlineno != kScriptLines || !quiet.errors.str().empty()) {
            state.SkipWithError(fmt::format("stopped at line {} after {} frames:\n{}", main.readlineno, frames,
                                            quiet.errors.str())
                                    .c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kScriptLines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunScript)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
