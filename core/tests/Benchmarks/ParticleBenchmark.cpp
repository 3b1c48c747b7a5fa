// What live particles cost per frame: one update step of the engine (2 ms; the player runs about
// 8.3 of them per drawn frame at 60 frames per second), the draw pass (the frame's last pass over the
// objects, then the draw) up to glFinish, and a bare GL loop that draws the same number of 8 x 8
// quads with one draw call each. It reports; it gates nothing. Two rows explain the others: the draw
// pass of a single particle (the frame's own fixed cost), and the bare loop drawn into the frame's
// target, where the quads are filled at their size.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_particles
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./build-rel/core/tests/bench_particles
// Target, for 2,000 live particles of one maker (8 x 8 image, no mask or effect, 1280 x 720):
// 8.3 update steps plus the draw pass, less the bare loop, stay under 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <GLES3/gl3.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Particle/NParticle.h"
#include "Code/80.Obj/Particle/NParticleMaker.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/AlphaMask/NShader_AlphaMask.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpritePlainImpl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Mesh.h"
#include "Support/DrawingHost.h"
#include "Support/PngFiles.h"

namespace zav {
namespace {

// A drawing host with one maker that holds `count` particles spread over the view, which live
// for the whole run; with `masked`, the maker carries an alpha-mask effect that each particle copies.
struct ParticleScene : Testing::DrawingHost {
    ParticleScene(int count, bool masked)
    {
        host.WriteFile("Data/Images/dot.png", Testing::SolidPngBytes(8, 8, {255, 255, 255, 255}));
        host.WriteFile("Data/Images/hole.png", Testing::SolidPngBytes(64, 64, {255, 255, 255, 255}));
        if (!Start()) {
            failure = "no GL context or no start";
            return;
        }
        const std::wstring line = L"particleMaker p dot.png 640 360 0 1000000 1000000 " + std::to_wstring(count);
        if (host.RunFetched(line) != CommandResult::success ||
            host.Run(L"positionRange p -600 -340 0 600 340 0") != CommandResult::success ||
            host.Run(L"velocityRange p -20 -20 0 20 20 0") != CommandResult::success) {
            failure = "the maker was not made: " + host.Log();
            return;
        }
        maker = std::dynamic_pointer_cast<NParticleMaker>(CObjHelper::getObjWithName(L"p"));
        if (!maker)
            return;
        if (masked) {
            if (host.RunFetched(L"mask m hole.png 600 320 0") != CommandResult::success)
                return;
            const std::shared_ptr<NShader> effect =
                NShader_AlphaMask::Create(maker, CObjHelper::getObjWithName(L"m"), 0);
            if (!effect ||
                !maker->GetState(NStateGetMethod::PUSH).GetComponent<CShaderCtrl>().SetShader(effect, nullptr))
                return;
        }
        while (static_cast<int>(maker->GetState().GetComponent<CNode>().GetChildren().size()) < count)
            if (!maker->SpawnParticle())
                return;
        host.Step();
        ok = DrawFrame();
        if (!ok)
            failure = "no frame drawn";
    }

    std::shared_ptr<NParticleMaker> maker;
    bool ok = false;
    std::string failure = "the maker or its particles were not made";
};

void BM_UpdateStep(benchmark::State& state)
{
    ParticleScene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (!scene.ok) {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    for (auto _ : state)
        scene.host.Step(2.0);
}

void BM_DrawPass(benchmark::State& state)
{
    ParticleScene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (!scene.ok) {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    CoreVariables& core = CoreHelper::CoreVars();
    for (auto _ : state) {
        // As the engine draws a frame: the last pass fixes the world matrices, then the draw. The
        // first pass clears them again, as the update steps between two frames would.
        CObjMgr::GetInstance().Update_First();
        ++core.core_render_frame_id;
        CObjMgr::GetInstance().Update_Last();
        scene.renderers->Render();
        glFinish();
    }
}

// The same quads through the plain sprite program, one draw call each, nothing else. By default
// they go to the window the GL context was made with; with `in_frame`, to the frame's own target at
// 1280 x 720 with the sprites' alpha blending, where each quad covers its 8 x 8 pixels.
void BareLoop(benchmark::State& state, bool in_frame)
{
    ParticleScene scene(0, false);
    const auto program = std::dynamic_pointer_cast<NShader_SpritePlainImpl>(
        CShaderMgr::GetInstance().loadShader(L"vn_NShader_SpritePlainImpl"));
    const std::shared_ptr<Texture> dot =
        CTextureMgr::GetInstance().GetResource(EvalZavPath(L"Images/", L"dot.png"), StreamLifetime::temporary);
    Gfx::Texture2D* texture = dot ? dot->getGLTexture() : nullptr;
    if (!scene.ok || !program || !texture) {
        state.SkipWithError("the program or the texture is missing");
        return;
    }
    if (in_frame) {
        CRenderMgr::GetInstance().GetBufferMain()->GetFramebuffer().bind();
        CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
    }
    const std::shared_ptr<Gfx::Mesh> quad = CBufferMgr::GetInstance().GetSharedQuadMesh();
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        program->bindTextureFirst(*texture);
        for (int i = 0; i != count; ++i) {
            const float x = static_cast<float>(i % 100) / 50.0f - 1.0f;
            const float y = static_cast<float>(i / 100) / 50.0f - 1.0f;
            glm::mat4 matrix(1.0f);
            matrix[0][0] = 8.0f / 640.0f;
            matrix[1][1] = 8.0f / 360.0f;
            matrix[3][0] = x;
            matrix[3][1] = y;
            program->setColour(glm::vec4(1.0f)).setTransformationProjectionMatrix(matrix);
            program->draw(*quad);
        }
        glFinish();
    }
}

void BM_BareLoop(benchmark::State& state) { BareLoop(state, false); }

// What the GL driver takes to fill the quads at their real size: the test window is 64 x 64, where
// the bare loop's quads shrink below a pixel and are hardly drawn at all.
void BM_BareLoopInFrame(benchmark::State& state) { BareLoop(state, true); }

BENCHMARK(BM_UpdateStep)->Args({2000, 0})->Args({10000, 0})->Args({500, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPass)->Args({1, 0})->Args({2000, 0})->Args({10000, 0})->Args({500, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoop)->Arg(2000)->Arg(10000)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopInFrame)->Arg(2000)->Arg(10000)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
