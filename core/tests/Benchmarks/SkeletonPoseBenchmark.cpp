// What posing costs a frame: 20 skeletons of the reference set's largest exports (snowglobe with
// its 47 physics constraints, mix-and-match in a full outfit with its IK, path and transform
// constraints), each stepped 1/60 s, posed with physics and turned into render commands. Needs the
// reference set beside the source tree; it reports and gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_skeleton_pose
//   ./build-rel/core/tests/bench_skeleton_pose
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Spine/AnimationState.h"
#include "Platform/Spine/AnimationStateData.h"
#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"
#include "Platform/Spine/SkeletonJson.h"
#include "Platform/Spine/SkeletonRenderer.h"

namespace zav {
namespace {

namespace fs = std::filesystem;

#ifdef ZAVREN_SKELETON_REFERENCE_DIR
const fs::path kExports = fs::path(ZAVREN_SKELETON_REFERENCE_DIR) / "exports";
#else
const fs::path kExports;
#endif

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Export {
    const char* project;
    const char* skeleton;
    const char* atlas;
    const char* animation;
    const char* skin;  // null: the default skin
};

constexpr Export kExportsTimed[] = {
    {"snowglobe", "snowglobe-pro.json", "snowglobe.atlas", "shake", nullptr},
    {"mix-and-match", "mix-and-match-pro.json", "mix-and-match.atlas", "walk", "full-skins/girl"},
};

struct Posed {
    std::unique_ptr<Spine::Skeleton> skeleton;
    std::unique_ptr<Spine::AnimationState> state;
};

void BM_SkeletonPose(benchmark::State& state)
{
    const Export& which = kExportsTimed[state.range(0)];
    const fs::path folder = kExports / which.project;
    if (kExports.empty() || !fs::exists(folder / which.skeleton)) {
        state.SkipWithError("no reference set");
        return;
    }
    const std::string atlasText = ReadText(folder / which.atlas);
    const Spine::Atlas atlas(atlasText.data(), atlasText.size(), folder.string(), nullptr, false);
    Spine::SkeletonJson reader(&atlas);
    const std::shared_ptr<Spine::SkeletonData> data = reader.readSkeletonData(ReadText(folder / which.skeleton));
    if (!data) {
        state.SkipWithError(reader.getError().c_str());
        return;
    }
    const auto mixes = std::make_shared<Spine::AnimationStateData>(data);
    std::vector<Posed> posed(20);
    for (std::size_t i = 0; i < posed.size(); ++i) {
        posed[i].skeleton = std::make_unique<Spine::Skeleton>(data);
        if (which.skin)
            posed[i].skeleton->setSkin(which.skin);
        posed[i].skeleton->setToSetupPose();
        posed[i].state = std::make_unique<Spine::AnimationState>(mixes);
        posed[i].state->setAnimation(0, which.animation, true);
        // Each one at its own place in the loop.
        posed[i].state->update(0.05 * static_cast<double>(i));
    }
    Spine::SkeletonRenderer renderer;
    std::size_t vertices = 0;
    for (auto _ : state) {
        for (Posed& p : posed) {
            p.state->update(1.0 / 60);
            p.state->apply(*p.skeleton);
            p.skeleton->update(1.0 / 60);
            p.skeleton->updateWorldTransform(Spine::Physics_Update);
            for (const Spine::RenderCommand* command = renderer.render(*p.skeleton); command; command = command->next)
                vertices += command->numVertices();
        }
    }
    benchmark::DoNotOptimize(vertices);
    state.SetLabel(which.project);
}

BENCHMARK(BM_SkeletonPose)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
