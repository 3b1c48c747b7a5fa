// What a save costs the frame that asks for it, with and without its picture, in a drawn 1280 x 720
// scene (a room, a character, drifting dust, a text box): the time of the save line itself (what the
// frame waits for) and the time until the slot can be read back by the next line (every file in
// place), and the load of that slot. It reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_save_picture
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null taskset -c 2,3,4,5 ./build-rel/core/tests/bench_save_picture
// Target: the save line with its 320 x 180 picture at most 3 times the save line without one; the
// load as it was.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "Code/00.Core/Core.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Support/DrawingHost.h"
#include "Support/FontGame.h"
#include "Support/PngFiles.h"

namespace zav {
namespace {

using Clock = std::chrono::steady_clock;

struct SaveScene : Testing::DrawingHost {
    SaveScene()
    {
        host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        host.WriteFile("Data/Images/room.png", Testing::PngBytes(1280, 720, [](int x, int y) {
                           return Testing::Rgba{static_cast<std::uint8_t>(x / 5), static_cast<std::uint8_t>(y / 3), 120, 255};
                       }));
        host.WriteFile("Data/Images/hero.png", Testing::PngBytes(128, 400, [](int x, int y) {
                           return Testing::Rgba{220, static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y / 2), 255};
                       }));
        host.WriteFile("Data/Images/mote.png", Testing::SolidPngBytes(6, 6, {255, 250, 230, 200}));
        if (!Start()) {
            failure = "no GL context or no start";
            return;
        }
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        for (const wchar_t* line : {L"bg back room.png", L"cg hero hero.png 576 296 10",
                                    L"particleMaker dust mote.png 640 0 5 6000 9000 60",
                                    L"spawnDelayRange dust 100 200", L"positionRange dust -640 0 0 640 0 0",
                                    L"velocityRange dust -8 20 0 8 45 0",
                                    L"textbox msg 56 536 81 1168 148 DejaVuSans.ttf 32", L"useTextbox msg"})
            if (host.RunFetched(line) != CommandResult::success) {
                failure = "the scene was not made: " + host.Log();
                return;
            }
        // The dust drifts in for a few seconds of the fake clock, drawn as the player would.
        for (int frame = 0; frame < 240; ++frame) {
            host.Step(17.0);
            PlayerFrame();
        }
        ok = true;
    }

    // Through the frame loop's draw, which signs the frame, as the player's frames are.
    bool PlayerFrame()
    {
        if (!renderers || !renderers->valid())
            return false;
        host.engine.Core().Draw(true);
        return true;
    }

    // A frame of the game between two saves, and the slot read back: no write of an earlier save is
    // left for the timed one to wait for.
    bool Between()
    {
        host.Step(17.0);
        return PlayerFrame() && host.Run(L"var saved = zeSaveInfo(1, \"date\")") == CommandResult::success;
    }

    bool ok = false;
    std::string failure;
};

// The save line alone (manual time), or with the next line that reads the slot back.
void Save(benchmark::State& state, const std::wstring& line, bool untilReadable)
{
    SaveScene scene;
    if (!scene.ok) {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    for (auto _ : state) {
        if (!scene.Between()) {
            state.SkipWithError("no frame between the saves");
            break;
        }
        const auto start = Clock::now();
        const bool saved = scene.host.Run(line) == CommandResult::success &&
                           (!untilReadable || scene.host.Run(L"var saved = zeSaveInfo(1, \"date\")") ==
                                                  CommandResult::success);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!saved) {
            state.SkipWithError(("the save failed:\n" + scene.host.Log()).c_str());
            break;
        }
    }
}

void BM_SaveLineWithPicture(benchmark::State& state) { Save(state, L"save 1 320 180", false); }
BENCHMARK(BM_SaveLineWithPicture)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_SaveLineWithoutPicture(benchmark::State& state) { Save(state, L"save 1", false); }
BENCHMARK(BM_SaveLineWithoutPicture)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_SaveUntilReadableWithPicture(benchmark::State& state) { Save(state, L"save 1 320 180", true); }
BENCHMARK(BM_SaveUntilReadableWithPicture)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_SaveUntilReadableWithoutPicture(benchmark::State& state) { Save(state, L"save 1", true); }
BENCHMARK(BM_SaveUntilReadableWithoutPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

// The headless host loads at once: the whole load is the line's time.
void BM_LoadSlotWithPicture(benchmark::State& state)
{
    SaveScene scene;
    if (!scene.ok || scene.host.Run(L"save 1 320 180") != CommandResult::success || !scene.Between()) {
        state.SkipWithError(("no slot to load:\n" + scene.failure + scene.host.Log()).c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        scene.host.Step(17.0);
        scene.PlayerFrame();
        state.ResumeTiming();
        if (scene.host.Run(L"load 1") != CommandResult::success || !scene.host.Main()) {
            state.SkipWithError(("the load failed:\n" + scene.host.Log()).c_str());
            break;
        }
    }
}
BENCHMARK(BM_LoadSlotWithPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
