// What a skeletal sprite costs to draw: a frame holding one skeleton of `slots` 16 x 16 quads, drawn
// up to glFinish. With `alternate`, neighbouring slots show regions of two atlas pages, so every slot
// is a draw command of its own; otherwise they share one page and one command. A frame with the
// skeleton hidden gives the frame's own cost. It reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_skeleton_draw
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./build-rel/core/tests/bench_skeleton_draw
#include <benchmark/benchmark.h>

#include <string>

#include <GLES3/gl3.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Support/DrawingHost.h"
#include "Support/PngFiles.h"

namespace zav {
namespace {

struct SkeletonScene : Testing::DrawingHost {
    SkeletonScene(int slots, bool alternate)
    {
        host.WriteFile("Data/Images/a.png", Testing::SolidPngBytes(16, 16, {255, 0, 0, 255}));
        host.WriteFile("Data/Images/b.png", Testing::SolidPngBytes(16, 16, {0, 0, 255, 255}));
        host.WriteFile("Data/Images/many.atlas",
                       "a.png\nsize: 16,16\nred\n  bounds: 0,0,16,16\n\nb.png\nsize: 16,16\nblue\n  bounds: 0,0,16,16\n");
        nlohmann::json json = nlohmann::json::parse(R"({
          "bones": [{"name": "root"}], "slots": [], "skins": [{"name": "default", "attachments": {}}],
          "animations": {"spin": {"bones": {"root": {"rotate": [{"time": 0, "value": 0}, {"time": 4, "value": 360}]}}}}
        })");
        for (int i = 0; i < slots; ++i) {
            const std::string name = fmt::format("s{}", i);
            const char* region = alternate && i % 2 ? "blue" : "red";
            json["slots"].push_back({{"name", name}, {"bone", "root"}, {"attachment", region}});
            json["skins"][0]["attachments"][name][region] = {
                {"x", (i % 20) * 20 - 200}, {"y", (i / 20) * 20 - 200}, {"width", 16}, {"height", 16}};
        }
        host.WriteFile("Data/Images/many.json", json.dump());
        if (!Start()) {
            failure = "no GL context or no start";
            return;
        }
        if (host.RunFetched(L"spine_cg many many.json many.atlas 640 360 5 spin repeat") != CommandResult::success) {
            failure = "the skeleton was not made: " + host.Log();
            return;
        }
        host.Step();
        if (!CObjHelper::getObjWithName(L"many")) {
            failure = "no skeleton object";
            return;
        }
        ok = DrawFrame();
        if (!ok)
            failure = "no frame drawn";
    }

    bool ok = false;
    std::string failure;
};

void BM_SkeletonDraw(benchmark::State& state)
{
    SkeletonScene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (!scene.ok) {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    for (auto _ : state) {
        scene.renderers->Render();
        glFinish();
    }
}

BENCHMARK(BM_SkeletonDraw)->Args({0, 0})->Args({200, 0})->Args({200, 1})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
