// How long sizing a user shader's macro expansion takes before the driver sees the file: an
// ordinary effect shader, and one of forty macros each twice the one before, refused at the bound.
// It reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_shader_macros
//   ./build-rel/core/tests/bench_shader_macros
// The ordinary shader should cost microseconds, the refusal well under a second.
#include <benchmark/benchmark.h>

#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/ShaderExpansionCounter.h"

namespace zav {
namespace {

constexpr const char* kOrdinary = R"(#version 300 es
precision mediump float;
#define TINT vec4(1.0, 0.8, 0.6, 1.0)
#define MIXED(a, b, t) mix(a, b, clamp(t, 0.0, 1.0))
uniform sampler2D texture_original;
uniform float time_passed_fraction;
uniform float var0;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
#ifdef GL_ES
const float kStrength = 0.5;
#else
const float kStrength = 1.0;
#endif
void main()
{
    vec4 picture = v_colour * texture(texture_original, v_texCoords.xy);
    FragColor = MIXED(picture, picture * TINT, time_passed_fraction * kStrength + var0);
}
)";

std::string Doubling(int levels)
{
    std::string text = "#version 300 es\nprecision mediump float;\nout vec4 FragColor;\n#define A0 1.0\n";
    for (int i = 1; i <= levels; ++i)
        text += "#define A" + std::to_string(i) + " (A" + std::to_string(i - 1) + "+A" + std::to_string(i - 1) + ")\n";
    return text + "void main() { FragColor = vec4(A" + std::to_string(levels) + "); }\n";
}

void BM_OrdinaryShader(benchmark::State& state)
{
    for (auto _ : state) {
        ShaderExpansionCounter counter;
        if (!counter.Fits(kOrdinary)) {
            state.SkipWithError("the ordinary shader was refused");
            break;
        }
    }
}
BENCHMARK(BM_OrdinaryShader)->Unit(benchmark::kMicrosecond);

void BM_FortyDoublingMacros(benchmark::State& state)
{
    const std::string text = Doubling(40);
    for (auto _ : state) {
        ShaderExpansionCounter counter;
        if (counter.Fits(text)) {
            state.SkipWithError("the doubling macros were not refused");
            break;
        }
    }
}
BENCHMARK(BM_FortyDoublingMacros)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
