// Drawing one tile layer: the visible tiles into the spare public target, which starts empty,
// straight or through a region picture of the visible part, then that target finished with the
// object's colour, blend mode and effects, which so reach the layer's own pixels only.
#include <algorithm>
#include <climits>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

// The shared unit quad and a textured flat program of the buffer's own.
class CTilemapBuffer::CTilemapBufferImpl {
public:
    CTilemapBufferImpl()
        : _mesh(CBufferMgr::GetInstance().GetSharedQuadMesh()),
          _shader(std::make_unique<Gfx::FlatProgram>(Gfx::FlatProgram::Kind::Textured))
    {
    }

    // The region picture filtered as the object's smoothing flag says, bound to the program.
    void BindRegionTexture(Gfx::Texture2D& texture, const CRenderable* renderable)
    {
        const bool smooth = renderable ? renderable->GetTextureSmooth() : CRenderable().GetTextureSmooth();
        texture.setMagnificationFilter(smooth ? Gfx::SamplerFilter::Linear : Gfx::SamplerFilter::Nearest)
            .setMinificationFilter(smooth ? Gfx::SamplerFilter::Linear : Gfx::SamplerFilter::Nearest,
                                   smooth ? Gfx::SamplerMipmap::Linear : Gfx::SamplerMipmap::Nearest);
        _shader->bindTexture(texture);
    }

    void DrawQuad(const glm::mat3& texture_matrix, const glm::mat4& transformation_projection)
    {
        _shader->setTextureMatrix(texture_matrix).setTransformationProjectionMatrix(transformation_projection);
        _shader->draw(*_mesh);
        CRenderMgr::GetInstance().CountDraw();
        CheckRendererStatus(__FILE__, __LINE__);
    }

    Gfx::FlatProgram& Shader() { return *_shader; }
    Gfx::Mesh& Mesh() { return *_mesh; }

private:
    std::shared_ptr<Gfx::Mesh> _mesh;
    std::unique_ptr<Gfx::FlatProgram> _shader;
};

namespace {

constexpr CoreMath::Colour kTilemapOutline(0.0f, 255.0f, 255.0f, 255.0f);

}  // namespace

void CTilemapBuffer::RenderLayer(NObj& layer_obj, const std::wstring& layer_name)
{
    RenderLayer_Actual(layer_obj, layer_name);
}

void CTilemapBuffer::RenderLayer_Actual(NObj& layer_obj, const std::wstring& layer_name)
{
    // Headless hosts draw nothing.
    if (!Gfx::Context::hasCurrent() || !CBufferMgr::Exists() || !CCameraMgr::Exists() || !CRenderMgr::Exists() ||
        !CShaderMgr::Exists())
        return;
    NState_Abstract& state = layer_obj.GetAbstractState(NStateGetMethod::GET);
    CTransform* transform = state.TryGetComponent<CTransform>();
    const CRenderable* renderable = state.TryGetComponent<CRenderable>();
    const CShaderCtrl* shaders = state.TryGetComponent<CShaderCtrl>();
    if (!transform || !renderable || !shaders) {
        CHECK_FAILED("state has CTransform, CRenderable and CShaderCtrl");
        return;
    }
    if (!_impl)
        _impl = std::make_shared<CTilemapBufferImpl>();
    const glm::mat4 projection =
        CCameraMgr::GetInstance().GetTransformationProjectionMatrix(*transform, renderable->_camera_relationship);
    const CColour* colour_component = state.TryGetComponent<CColour>();
    const CoreMath::Colour colour = colour_component ? colour_component->GetVal() : CoreMath::Colour::White;

    const auto layer = _layer_info.find(layer_name);
    if (layer == _layer_info.end()) {
        CHECK(layer != _layer_info.end());
        return;
    }
    if (!layer->second.visible)
        return;
    for (const auto& [firstgid, tileset_index] : _firstgid_to_tileset_filepath)
        if (!(static_cast<int>(_tileset_infos.size()) > tileset_index &&
              static_cast<int>(_tileset_textures.size()) > tileset_index)) {
            CHECK_FAILED("static_cast<int>(_tileset_infos.size()) > tileset_index && "
                         "static_cast<int>(_tileset_textures.size()) > tileset_index",
                         fmt::format(L"tileset_index: {} _tileset_infos.size(): {}, _tileset_textures.size(): {}",
                                     tileset_index, _tileset_infos.size(), _tileset_textures.size()));
            return;
        }

    CRenderMgr& render = CRenderMgr::GetInstance();
    const std::shared_ptr<RenderBuffer> spare = render.GetBufferSparePublic();
    if (!spare)
        return;
    // Empty, not a copy of the picture beneath: the layer's colour and effects are its own.
    render.BindEmptyBufferForRendering(spare);
    CRenderMgr::ApplyBlendMode(BlendMode::BlendNone());

    const std::vector<TileDraw> tiles = get_tile_draws(layer->second.gids, projection);
    if (!tiles.empty()) {
        int32_t column_min = INT_MAX, column_max = INT_MIN, row_min = INT_MAX, row_max = INT_MIN;
        for (const TileDraw& tile : tiles) {
            const int32_t column = tile.cell % _map_width, row = tile.cell / _map_width;
            column_min = std::min(column_min, column), column_max = std::max(column_max, column);
            row_min = std::min(row_min, row), row_max = std::max(row_max, row);
        }
        const CoreMath::Vector2i region{(column_max - column_min + 1) * _tile_width,
                                        (row_max - row_min + 1) * _tile_height};
        const CoreMath::Vector2i backbuffer = CoreHelper::CoreVars().viewport_size;
        if (backbuffer.x() < region.x() || backbuffer.y() < region.y()) {
            const bool smooth = renderable->GetTextureSmooth();
            for (const std::shared_ptr<Texture>& texture : _tileset_textures)
                if (texture)
                    texture->setSmooth(smooth);
            for (const TileDraw& tile : tiles) {
                if (!(tile.tileset_index >= 0 && tile.tileset_index < static_cast<int>(_tileset_textures.size()))) {
                    CHECK(tile.tileset_index >= 0 && tile.tileset_index < static_cast<int>(_tileset_textures.size()));
                    break;
                }
                Gfx::Texture2D* gl = _tileset_textures[tile.tileset_index]->getGLTexture();
                if (!gl)
                    continue;
                _impl->Shader().bindTexture(*gl);
                const int32_t column = tile.cell % _map_width, row = tile.cell / _map_width;
                _impl->DrawQuad(tile.texture_matrix,
                                projection * *tile.tile_matrix *
                                    CoreMath::Matrix4::translation(
                                        {static_cast<float>(column), static_cast<float>(row), 0.0f}));
            }
        } else if (std::unique_ptr<RenderBuffer> target = RenderBuffer::Create(L"CTilemapBuffer", region, false)) {
            target->BindAndClear(CoreMath::Colour(0.0f, 0.0f, 0.0f, 0.0f));
            CRenderMgr::ApplyBlendMode(BlendMode::BlendNone());
            const std::shared_ptr<Gfx::FlatProgram> program = std::dynamic_pointer_cast<Gfx::FlatProgram>(
                CShaderMgr::GetInstance().loadShader(L"vn_magnum_FlatGL3D_tex"));
            if (program)
                for (const TileDraw& tile : tiles) {
                    if (!(tile.tileset_index >= 0 &&
                          tile.tileset_index < static_cast<int>(_tileset_textures.size()))) {
                        CHECK(tile.tileset_index >= 0 &&
                              tile.tileset_index < static_cast<int>(_tileset_textures.size()));
                        break;
                    }
                    Gfx::Texture2D* gl = _tileset_textures[tile.tileset_index]->getGLTexture();
                    if (!gl)
                        continue;
                    const int32_t column = tile.cell % _map_width, row = tile.cell / _map_width;
                    program->setColor(Gfx::Color4(1.0f, 1.0f, 1.0f, 1.0f))
                        .setTransformationProjectionMatrix(
                            target->GetPixelProjection() * *tile.tile_matrix *
                            CoreMath::Matrix4::translation({static_cast<float>(column - column_min),
                                                            static_cast<float>(row - row_min), 0.0f}))
                        .setTextureMatrix(tile.texture_matrix)
                        .bindTexture(*gl);
                    program->draw(_impl->Mesh());
                }
            render.BindForRendering();
            _impl->BindRegionTexture(target->GetColourTexture(), renderable);
            _impl->DrawQuad(glm::mat3(1.0f),
                            projection *
                                CoreMath::Matrix4::translation({static_cast<float>(column_min * _tile_width),
                                                                static_cast<float>(row_min * _tile_height), 0.0f}) *
                                CoreMath::Matrix4::scaling(
                                    {static_cast<float>(region.x()), static_cast<float>(region.y()), 1.0f}));
        }
    }
    render.FinishBufferForRendering(spare, transform->GetWorldR(), colour, shaders->GetActiveShaders(),
                                    renderable->blendMode);
    render.RenderWireframe(projection *
                               CoreMath::Matrix4::scaling({static_cast<float>(_map_width * _tile_width),
                                                           static_cast<float>(_map_height * _tile_height), 1.0f}) *
                               CoreMath::Matrix4::translation({0.5f, 0.5f, 0.0f}),
                           kTilemapOutline, false);
}

}  // namespace zav
