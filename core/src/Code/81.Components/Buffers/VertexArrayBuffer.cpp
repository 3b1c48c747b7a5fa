#include "Code/81.Components/Buffers/VertexArrayBuffer.h"

#include <glm/mat3x3.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipeline.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

CVertexArrayBuffer::CVertexArrayBuffer() = default;

CVertexArrayBuffer::~CVertexArrayBuffer() = default;

void CVertexArrayBuffer::Render(NObj& owner, const std::vector<ArrayVertex>& vertices,
                                const std::vector<uint16_t>& indices, const RenderConfiguration& configuration,
                                const std::vector<NShader*>& /*effects*/)
{
    if (!configuration.texture || indices.empty() || !Gfx::Context::hasCurrent() || !CCameraMgr::Exists() ||
        !CRenderMgr::Exists() || !CShaderMgr::Exists())
        return;
    NState_Abstract& state = owner.GetAbstractState(NStateGetMethod::GET);
    CTransform* transform = state.TryGetComponent<CTransform>();
    if (!transform)
        return;
    const CColour* colour_component = state.TryGetComponent<CColour>();
    const CoreMath::Colour colour = colour_component ? colour_component->GetVal() : CoreMath::Colour::White;
    if (colour.a <= 0.0f)
        return;
    CRenderable* renderable = state.TryGetComponent<CRenderable>();
    const CameraRelationship relationship =
        renderable ? renderable->_camera_relationship : CameraRelationship::camera_default;
    const glm::mat4 matrix = CCameraMgr::GetInstance().GetTransformationProjectionMatrix(*transform, relationship);

    const auto program = std::dynamic_pointer_cast<NShader_SpriteAnimationImpl>(
        CShaderMgr::GetInstance().loadShader(L"vn_NShader_SpriteAnimationImpl"));
    if (!program)
        return;

    // (x, y, 0, u, v) per vertex.
    std::vector<float> data;
    data.reserve(vertices.size() * 5);
    for (const ArrayVertex& vertex : vertices)
        data.insert(data.end(), {vertex.x, vertex.y, 0.0f, vertex.u, vertex.v});
    Gfx::Buffer vertex_buffer(Gfx::Buffer::TargetHint::Array);
    vertex_buffer.setData(std::span<const float>(data));
    Gfx::Buffer index_buffer(Gfx::Buffer::TargetHint::ElementArray);
    index_buffer.setData(std::span<const uint16_t>(indices));
    _mesh = std::make_unique<Gfx::Mesh>(Gfx::MeshPrimitive::Triangles);
    _mesh->setCount(static_cast<int>(indices.size()));
    _mesh->addVertexBuffer(std::move(vertex_buffer), 0,
                           {{Gfx::Generic::Position, 3}, {Gfx::Generic::TextureCoordinates, 2}});
    _mesh->setIndexBuffer(std::move(index_buffer), 0, Gfx::MeshIndexType::UnsignedShort);

    Texture& texture = *configuration.texture;
    texture.setSmooth(renderable ? renderable->GetTextureSmooth() : CRenderable().GetTextureSmooth());
    // Made before any binding: a first upload binds on the active unit.
    Gfx::Texture2D* picture = texture.getGLTexture();
    if (!picture)
        return;
    CMask no_mask;
    const CoreMath::Vector2i size = texture.getSize();
    if (!program->set_mask_variables(owner, size.x(), size.y(), no_mask))
        return;
    const float one = CoreMath::Colour::ValOne;
    const glm::vec4 unit_colour(colour.r / one, colour.g / one, colour.b / one, colour.a / one);
    const BlendMode blend = configuration.blendMode == BlendMode::BlendAlpha() && renderable
                                ? renderable->blendMode
                                : configuration.blendMode;
    CRenderMgr& render = CRenderMgr::GetInstance();
    CheckRendererStatus(__FILE__, __LINE__);
    const auto draw = [&](Gfx::Mesh& mesh, const glm::mat4& handed) {
        program->bindTextureFirst(*picture).bindTextureNext(*picture);
        program->setUseAlphaTransition(false)
            .setTextureMatrixFirst(glm::mat3(1.0f))
            .setTextureMatrixNext(glm::mat3(1.0f))
            .setTimePassedFraction(0.0f);
        program->setColour(unit_colour).setTransformationProjectionMatrix(handed);
        program->draw(mesh);
    };
    ShaderPipeline::Render_Texture(draw, *_mesh, size, matrix, glm::mat4(1.0f), {}, 1, blend);
    render.CountDraw();
    CheckRendererStatus(__FILE__, __LINE__);
}

}  // namespace zav
