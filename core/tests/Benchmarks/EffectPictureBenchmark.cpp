// What the per-frame uniforms of the effects that draw fixed pictures cost: an image transition with
// a destination and a rule picture, and a user shader with two picture variables, each set up once
// and asked for its uniforms every iteration (one drawn frame). The lookup row is what one picture
// costs when it is looked for by name (animation table, path, texture manager), as every frame did
// before the pictures were kept. It reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_effect_pictures
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./build-rel/core/tests/bench_effect_pictures
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ImageTransition/NShader_ImageTransition.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustom.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Support/DrawingHost.h"
#include "Support/PngFiles.h"

namespace zav {
namespace {

constexpr const char* kTwoPictures = R"(#version 300 es
precision mediump float;
uniform sampler2D texture_original;
uniform sampler2D var0;
uniform sampler2D var1;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
void main()
{
    vec2 uv = v_texCoords.xy;
    FragColor = v_colour * (texture(texture_original, uv) + texture(var0, uv) * texture(var1, uv));
}
)";

// A drawing host with a 64 x 64 sprite and the pictures the effects name.
struct EffectScene : Testing::DrawingHost {
    EffectScene()
    {
        for (const char* name : {"a.png", "b.png", "rule.png"})
            host.WriteFile(std::string("Data/Images/") + name, Testing::SolidPngBytes(64, 64, {200, 100, 50, 255}));
        host.WriteFile("Data/Shaders/two.frag", kTwoPictures);
        if (!Start())
            return;
        if (host.RunFetched(L"cg s a.png 0 0 0") != CommandResult::success)
            return;
        sprite = CObjHelper::getObjWithName(L"s");
        ok = sprite != nullptr && renderers->valid();
    }

    std::shared_ptr<NObj> sprite;
    bool ok = false;
};

void BM_ImageTransitionUniforms(benchmark::State& state)
{
    EffectScene scene;
    const std::shared_ptr<NShader> effect =
        scene.ok ? NShader_ImageTransition::Create(scene.sprite, L"b.png", L"rule.png", 1'000'000, false) : nullptr;
    if (!effect) {
        state.SkipWithError("no GL context, sprite or transition");
        return;
    }
    for (auto _ : state)
        effect->UpdateShaderVars();
}

void BM_UserShaderUniforms(benchmark::State& state)
{
    EffectScene scene;
    const std::shared_ptr<NShader> effect =
        scene.ok ? NShader_UserCustom::Create(scene.sprite, L"two.frag", {L"a.png", L"b.png"}, 1'000'000, false)
                 : nullptr;
    if (!effect) {
        state.SkipWithError("no GL context, sprite or user shader");
        return;
    }
    for (auto _ : state)
        effect->UpdateShaderVars();
}

std::shared_ptr<Texture> LookUp(const std::wstring& name)
{
    bool is_animation = false;
    const std::optional<std::wstring> image = NShader_UserCustom::ImageOf(name, is_animation);
    return CTextureMgr::GetInstance().GetResource(EvalZavPath(L"Images/", *image), StreamLifetime::temporary);
}

void BM_PictureLookupByName(benchmark::State& state)
{
    EffectScene scene;
    if (!scene.ok || !LookUp(L"b.png")) {
        state.SkipWithError("no GL context or picture");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LookUp(L"b.png"));
}

BENCHMARK(BM_ImageTransitionUniforms);
BENCHMARK(BM_UserShaderUniforms);
BENCHMARK(BM_PictureLookupByName);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
