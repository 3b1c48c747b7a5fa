#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipelineBatch.h"

#include <algorithm>

#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

const CoreMath::Colour kClearCell(0.0f, 0.0f, 0.0f, 0.0f);

// The widest cell taken, and the widest side of the shared targets.
constexpr int32_t kBatchMaxCellSide = 256;
constexpr int32_t kBatchMaxTargetSide = 1024;

bool IsPowerOfTwoSide(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

int32_t NextPowerOfTwoSide(int32_t value)
{
    int32_t power = 1;
    while (power < value)
        power *= 2;
    return power;
}

glm::mat4 CellQuadScaling(const CoreMath::Vector2i& size)
{
    return CoreMath::Matrix4::scaling({static_cast<float>(size.x()), static_cast<float>(size.y()), 1.0f});
}

CoreMath::Range2Di CellAreaOf(const CoreMath::Vector2i& origin, const CoreMath::Vector2i& size)
{
    return CoreMath::Range2Di::fromSize({origin.x(), origin.y()}, {size.x(), size.y()});
}

}  // namespace

ShaderPipelineBatch::ShaderPipelineBatch() = default;

ShaderPipelineBatch::~ShaderPipelineBatch() = default;

void ShaderPipelineBatch::Begin(size_t count)
{
    if (_open)
        End();
    _open = true;
    _remaining = count;
}

CoreMath::Vector2i ShaderPipelineBatch::CellOrigin(int32_t cell) const
{
    return {(cell % _columns) * _cell_size.x(), (cell / _columns) * _cell_size.y()};
}

bool ShaderPipelineBatch::Prepare(const CoreMath::Vector2i& size)
{
    const int32_t per_target = (kBatchMaxTargetSide / size.x()) * (kBatchMaxTargetSide / size.y());
    const auto wanted = static_cast<int32_t>(std::clamp<size_t>(_remaining, 1, static_cast<size_t>(per_target)));
    if (_pictures && _effected && size == _cell_size && _capacity >= wanted)
        return true;
    if (size != _cell_size)
        _copies.clear();
    _pictures.reset();
    _effected.reset();
    _capacity = 0;
    // Sides of powers of two keep every cell's texture coordinates exact.
    const int32_t columns = std::min(wanted, kBatchMaxTargetSide / size.x());
    const int32_t rows = (wanted + columns - 1) / columns;
    const CoreMath::Vector2i side{NextPowerOfTwoSide(columns * size.x()), NextPowerOfTwoSide(rows * size.y())};
    _pictures = RenderBuffer::Create(L"ShaderPipelineBatch::pictures", side, false);
    _effected = RenderBuffer::Create(L"ShaderPipelineBatch::effected", side, false);
    if (!_pictures || !_effected) {
        _pictures.reset();
        _effected.reset();
        return false;
    }
    _cell_size = size;
    _side = side;
    _columns = side.x() / size.x();
    _capacity = _columns * (side.y() / size.y());
    return true;
}

bool ShaderPipelineBatch::Add(const ShaderPipeline::DrawCallback& draw, Gfx::Mesh& mesh,
                              const CoreMath::Vector2i& size, const glm::mat4& projection,
                              const glm::mat4& transformation, NShader& effect, uint8_t depth_mode,
                              const BlendMode& blend)
{
    if (!_open || _remaining == 0)
        return false;
    // Only a picture that the mesh fills exactly, at a size whose texel centres are exact in any
    // cell, is drawn the same in a cell as in a target of its own.
    if (!IsPowerOfTwoSide(size.x()) || !IsPowerOfTwoSide(size.y()) || size.x() > kBatchMaxCellSide ||
        size.y() > kBatchMaxCellSide || transformation != CellQuadScaling(size))
        return false;
    const std::shared_ptr<NShader_SpriteImpl> program = std::dynamic_pointer_cast<NShader_SpriteImpl>(effect.GetImpl());
    if (!program || !program->setSourceRegion({0.0f, 0.0f, 1.0f, 1.0f}))
        return false;
    if (!_entries.empty() && (size != _cell_size || static_cast<int32_t>(_entries.size()) >= _capacity))
        Flush();
    if (_entries.empty() && !Prepare(size))
        return false;

    const auto cell = static_cast<int32_t>(_entries.size());
    Gfx::Framebuffer& framebuffer = _pictures->GetFramebuffer();
    if (cell == 0) {
        framebuffer.setViewport(CellAreaOf({0, 0}, _side));
        _pictures->BindAndClear(kClearCell);
    }
    const CoreMath::Vector2i origin = CellOrigin(cell);
    framebuffer.setViewport(CellAreaOf(origin, size));
    // Bound again: whatever ran since the last picture may have bound another target.
    _pictures->Bind();
    CRenderMgr::ApplyBlendMode(BlendMode::BlendNone());
    draw(mesh, RenderBuffer::CalcPixelProjection(size) * transformation);

    Entry& entry = _entries.emplace_back();
    entry.effect = &effect;
    entry.mesh = &mesh;
    entry.destination = projection * transformation;
    entry.depth_mode = depth_mode;
    entry.blend = blend;
    entry.cell = cell;
    --_remaining;
    ++_taken;
    return true;
}

void ShaderPipelineBatch::Flush()
{
    if (_entries.empty())
        return;
    // Runs every frame: only a draw slow enough to drop frames is worth a line.
    LogClockPassed timer("ShaderPipeline::Render_Texture", 100.0f);
    CRenderMgr& render = CRenderMgr::GetInstance();
    const CoreMath::Vector2i side = _side;
    const glm::mat4 pass_matrix = RenderBuffer::CalcPixelProjection(_cell_size) * CellQuadScaling(_cell_size);
    const glm::vec2 cell_extent{static_cast<float>(_cell_size.x()) / static_cast<float>(side.x()),
                                static_cast<float>(_cell_size.y()) / static_cast<float>(side.y())};

    // The effect passes, each reading its picture's cell and writing its own.
    Gfx::Framebuffer& effected = _effected->GetFramebuffer();
    effected.setViewport(CellAreaOf({0, 0}, _side));
    _effected->BindAndClear(kClearCell);
    CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
    std::vector<bool> passed(_entries.size(), false);
    for (size_t i = 0; i != _entries.size(); ++i) {
        const Entry& entry = _entries[i];
        entry.effect->UpdateShaderVars();
        // The effect may have changed its program while setting its values.
        const std::shared_ptr<NShader_SpriteImpl> program =
            std::dynamic_pointer_cast<NShader_SpriteImpl>(entry.effect->GetImpl());
        CHECK(program);
        if (!program)
            continue;
        const CoreMath::Vector2i origin = CellOrigin(entry.cell);
        const glm::vec4 region{static_cast<float>(origin.x()) / static_cast<float>(side.x()),
                               static_cast<float>(origin.y()) / static_cast<float>(side.y()), cell_extent.x,
                               cell_extent.y};
        if (!program->setSourceRegion(region)) {
            CHECK_FAILED("program->setSourceRegion(region)");
            continue;
        }
        effected.setViewport(CellAreaOf(origin, _cell_size));
        program->setColour(glm::vec4(1.0f)).setTransformationProjectionMatrix(pass_matrix);
        program->bindTexture(_pictures->GetColourTexture());
        program->draw(*entry.mesh);
        // The program is shared: it goes back to reading whole pictures.
        program->setSourceRegion({0.0f, 0.0f, 1.0f, 1.0f});
        passed[i] = true;
    }
    effected.setViewport(CellAreaOf({0, 0}, _side));
    _pictures->GetFramebuffer().setViewport(CellAreaOf({0, 0}, _side));
    CheckRendererStatus(__FILE__, __LINE__);

    // Each cell into a picture of its own, so it is sampled at its edges as a target's would be.
    while (_copies.size() < _entries.size()) {
        auto texture = std::make_unique<Gfx::Texture2D>();
        texture->setStorage(1, Gfx::TextureFormat::RGBA8, {_cell_size.x(), _cell_size.y()});
        texture->setWrapping(Gfx::SamplerWrapping::ClampToEdge);
        _copies.push_back(std::move(texture));
    }
    for (size_t i = 0; i != _entries.size(); ++i) {
        const CoreMath::Vector2i origin = CellOrigin(_entries[i].cell);
        RenderBuffer& source = passed[i] ? *_effected : *_pictures;
        source.GetFramebuffer().copyColorTo(
            *_copies[i], CellAreaOf(origin, _cell_size));
    }
    CheckRendererStatus(__FILE__, __LINE__);

    render.BindForRendering();
    const std::shared_ptr<Gfx::FlatProgram> flat = CShaderMgr::Exists()
                                                       ? std::dynamic_pointer_cast<Gfx::FlatProgram>(
                                                             CShaderMgr::GetInstance().loadShader(L"vn_magnum_FlatGL3D_tex"))
                                                       : nullptr;
    // A program that failed to build has said so once.
    if (flat)
        for (size_t i = 0; i != _entries.size(); ++i) {
            const Entry& entry = _entries[i];
            render.ApplyDepthMode(entry.depth_mode);
            CRenderMgr::ApplyBlendMode(entry.blend);
            flat->setColor(Gfx::Color4(1.0f))
                .setTransformationProjectionMatrix(entry.destination)
                .bindTexture(*_copies[i])
                .setTextureMatrix(glm::mat3(1.0f));
            flat->draw(*entry.mesh);
        }
    CheckRendererStatus(__FILE__, __LINE__);
    _entries.clear();
}

void ShaderPipelineBatch::End()
{
    Flush();
    _open = false;
    _remaining = 0;
}

}  // namespace zav
