#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipeline.h"

#include <array>
#include <memory>

#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipelineBatch.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/FlatProgram.h"

namespace zav {

namespace {

const CoreMath::Colour Transparent(0.0f, 0.0f, 0.0f, 0.0f);

std::shared_ptr<NShader_SpriteImpl> SpriteProgramOf(NShader& effect)
{
    std::shared_ptr<NShader_SpriteImpl> shader_ = std::dynamic_pointer_cast<NShader_SpriteImpl>(effect.GetImpl());
    CHECK(shader_);
    return shader_;
}

}  // namespace

void ShaderPipeline::Render_Texture(const DrawCallback& draw, Gfx::Mesh& mesh, const CoreMath::Vector2i& size,
                                    const glm::mat4& projection, const glm::mat4& transformation,
                                    const std::vector<NShader*>& effects, uint8_t depth_mode, const BlendMode& blend)
{
    CRenderMgr& render = CRenderMgr::GetInstance();
    const glm::mat4 destination = projection * transformation;

    // Decided before any pass, so no pass is spent on an effect that cannot draw.
    std::vector<NShader*> chain;
    for (NShader* effect : effects) {
        CHECK(effect);
        if (effect && SpriteProgramOf(*effect))
            chain.push_back(effect);
    }
    // Inside a batch a draw it can take keeps its place in the order; any other draw finishes
    // the batch's earlier ones first.
    ShaderPipelineBatch& batch = render.GetPipelineBatch();
    if (batch.IsOpen()) {
        if (chain.size() == 1 &&
            batch.Add(draw, mesh, size, projection, transformation, *chain[0], depth_mode, blend))
            return;
        batch.Flush();
    }
    if (chain.empty()) {
        render.ApplyDepthMode(depth_mode);
        CRenderMgr::ApplyBlendMode(blend);
        draw(mesh, destination);
        return;
    }

    // Declared before the targets: it stops after they are gone.
    // Runs every frame: only a draw slow enough to drop frames is worth a line.
    LogClockPassed timer("ShaderPipeline::Render_Texture", 100.0f);
    // Borrowed for this draw and given back however it ends.
    struct Lent {
        CRenderMgr& render;
        CoreMath::Vector2i size;
        std::array<std::unique_ptr<RenderBuffer>, 2> targets;
        ~Lent() { render.ReturnPipelineTargets(size, std::move(targets)); }
    } lent{render, size, render.TakePipelineTargets(size)};
    auto& targets = lent.targets;
    // A picture drawn smaller than the frame runs its effects at its own scale too.
    const CoreMath::Vector2i pixels = render.TargetPixels(size);
    for (int i = 0; i != 2; ++i) {
        if (!targets[i]) {
            targets[i] = RenderBuffer::Create(fmt::format(L"ShaderPipeline::Render_Texture{}", i), pixels, false);
            if (targets[i] && pixels != size)
                targets[i]->MapUnits(size);
        }
        if (!targets[i])
            return;
    }

    // The targets' own pixel space, not the destination's: the picture fills the target.
    const glm::mat4 pass_matrix = targets[0]->GetPixelProjection() * transformation;
    targets[0]->BindAndClear(Transparent);
    CRenderMgr::ApplyBlendMode(BlendMode::BlendNone());
    draw(mesh, pass_matrix);

    int written = 0;
    for (NShader* effect : chain) {
        effect->UpdateShaderVars();
        // The effect may have changed its program while setting its values.
        const std::shared_ptr<NShader_SpriteImpl> shader_ = SpriteProgramOf(*effect);
        if (!shader_)
            continue;
        RenderBuffer& source = *targets[written];
        RenderBuffer& target = *targets[written ^ 1];
        target.BindAndClear(Transparent);
        CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
        shader_->setColour(glm::vec4(1.0f)).setTransformationProjectionMatrix(pass_matrix);
        shader_->bindTexture(source.GetColourTexture());
        shader_->draw(mesh);
        written ^= 1;
    }
    CheckRendererStatus(__FILE__, __LINE__);

    render.BindForRendering();
    render.ApplyDepthMode(depth_mode);
    CRenderMgr::ApplyBlendMode(blend);
    CHECK(CShaderMgr::Exists());
    if (!CShaderMgr::Exists())
        return;
    const std::shared_ptr<Gfx::FlatProgram> flat =
        std::dynamic_pointer_cast<Gfx::FlatProgram>(CShaderMgr::GetInstance().loadShader(L"vn_magnum_FlatGL3D_tex"));
    // A program that failed to build has said so once.
    if (!flat)
        return;
    flat->setColor(Gfx::Color4(1.0f))
        .setTransformationProjectionMatrix(destination)
        .bindTexture(targets[written]->GetColourTexture())
        .setTextureMatrix(glm::mat3(1.0f));
    flat->draw(mesh);
    CheckRendererStatus(__FILE__, __LINE__);
}

}  // namespace zav
