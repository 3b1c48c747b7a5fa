#include "Code/81.Components/Buffers/VertexArrayBuffer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipeline.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

// (x, y, 0, u, v) per vertex, with the texture coordinates that `uv` gives.
template <typename Uv>
std::unique_ptr<Gfx::Mesh> MakeArrayMesh(const std::vector<CVertexArrayBuffer::ArrayVertex>& vertices,
                                    const std::vector<uint16_t>& indices, const Uv& uv)
{
    std::vector<float> data;
    data.reserve(vertices.size() * 5);
    for (const CVertexArrayBuffer::ArrayVertex& vertex : vertices) {
        const glm::vec2 coordinates = uv(vertex);
        data.insert(data.end(), {vertex.x, vertex.y, 0.0f, coordinates.x, coordinates.y});
    }
    Gfx::Buffer vertex_buffer(Gfx::Buffer::TargetHint::Array);
    vertex_buffer.setData(std::span<const float>(data));
    Gfx::Buffer index_buffer(Gfx::Buffer::TargetHint::ElementArray);
    index_buffer.setData(std::span<const uint16_t>(indices));
    auto mesh = std::make_unique<Gfx::Mesh>(Gfx::MeshPrimitive::Triangles);
    mesh->setCount(static_cast<int>(indices.size()));
    mesh->addVertexBuffer(std::move(vertex_buffer), 0,
                          {{Gfx::Generic::Position, 3}, {Gfx::Generic::TextureCoordinates, 2}});
    mesh->setIndexBuffer(std::move(index_buffer), 0, Gfx::MeshIndexType::UnsignedShort);
    return mesh;
}

}  // namespace

CVertexArrayBuffer::CVertexArrayBuffer() = default;

CVertexArrayBuffer::~CVertexArrayBuffer() = default;

void CVertexArrayBuffer::Render(NObj& owner, const std::vector<ArrayVertex>& vertices,
                                const std::vector<uint16_t>& indices, const RenderConfiguration& configuration,
                                const std::vector<NShader*>& effects)
{
    if (!configuration.texture || !Gfx::Context::hasCurrent() || !CCameraMgr::Exists() || !CRenderMgr::Exists() ||
        !CShaderMgr::Exists())
        return;
    NState_Abstract& state = owner.GetAbstractState(NStateGetMethod::GET);
    CTransform* transform = state.TryGetComponent<CTransform>();
    if (!transform)
        return;
    // GLES 3.0 promises no robust buffer access: an index past the vertices must never reach GL.
    for (const uint16_t index : indices)
        if (index >= vertices.size()) {
            CHECK_FAILED("index < vertices.size()");
            return;
        }
    const CColour* colour_component = state.TryGetComponent<CColour>();
    const CoreMath::Colour colour = colour_component ? colour_component->GetVal() : CoreMath::Colour::White;
    CRenderable* renderable = state.TryGetComponent<CRenderable>();
    const CameraRelationship relationship =
        renderable ? renderable->_camera_relationship : CameraRelationship::camera_default;
    const glm::mat4 matrix = CCameraMgr::GetInstance().GetTransformationProjectionMatrix(*transform, relationship);

    // (x, y, 0, u, v) per vertex.
    _mesh = MakeArrayMesh(vertices, indices, [](const ArrayVertex& vertex) { return glm::vec2(vertex.u, vertex.v); });
    // Effects redraw a picture through the mesh's texture coordinates: the triangles are first
    // painted into a picture of their bounds, which a second mesh maps back onto them.
    glm::vec2 low(0.0f), high(1.0f);
    if (!effects.empty() && !vertices.empty()) {
        low = high = glm::vec2(vertices[0].x, vertices[0].y);
        for (const ArrayVertex& vertex : vertices) {
            low = glm::min(low, glm::vec2(vertex.x, vertex.y));
            high = glm::max(high, glm::vec2(vertex.x, vertex.y));
        }
        high = glm::max(glm::ceil(high), glm::floor(low) + 1.0f);
        low = glm::floor(low);
        const glm::vec2 extent = high - low;
        _picture_mesh = MakeArrayMesh(vertices, indices, [&](const ArrayVertex& vertex) {
            return glm::vec2((vertex.x - low.x) / extent.x, 1.0f - (vertex.y - low.y) / extent.y);
        });
    }

    CRenderMgr& render = CRenderMgr::GetInstance();
    if (colour.a > 0.0f && !indices.empty()) {
        CMask* mask = state.TryGetComponent<CMask>();
        if (!mask) {
            CHECK_FAILED("state.HasComponent<CMask>()");
            return;
        }
        CheckRendererStatus(__FILE__, __LINE__);
        const auto program = std::dynamic_pointer_cast<NShader_SpriteAnimationImpl>(
            CShaderMgr::GetInstance().loadShader(L"vn_NShader_SpriteAnimationImpl"));
        Texture& texture = *configuration.texture;
        const CoreMath::Vector2i size = texture.getSize();
        texture.setSmooth(renderable ? renderable->GetTextureSmooth() : CRenderable().GetTextureSmooth());
        // Made before any binding: a first upload binds on the active unit.
        Gfx::Texture2D* picture = texture.getGLTexture();
        if (program && picture && program->set_mask_variables(owner, size.x(), size.y(), *mask)) {
            const glm::vec4 unit_colour = RenderBuffer::GlColour(colour);
            const BlendMode blend = configuration.blendMode == BlendMode::BlendAlpha() && renderable
                                        ? renderable->blendMode
                                        : configuration.blendMode;
            // Always the triangles with their own texture coordinates.
            const auto draw = [&](Gfx::Mesh&, const glm::mat4& handed) {
                program->bindTextureFirst(*picture).bindTextureNext(*picture);
                program->setUseAlphaTransition(false)
                    .setTextureMatrixFirst(glm::mat3(1.0f))
                    .setTextureMatrixNext(glm::mat3(1.0f))
                    .setTimePassedFraction(0.0f);
                program->setColour(unit_colour).setTransformationProjectionMatrix(handed);
                program->draw(*_mesh);
                render.CountDraw();
            };
            const uint8_t depth_mode = relationship == CameraRelationship::on_camera ? 0 : 1;
            if (effects.empty()) {
                ShaderPipeline::Render_Texture(draw, *_mesh, size, matrix, glm::mat4(1.0f), effects, depth_mode, blend);
            } else {
                const glm::vec2 extent = high - low;
                const glm::mat4 to_bounds = glm::translate(glm::mat4(1.0f), glm::vec3(-low, 0.0f));
                ShaderPipeline::Render_Texture(
                    draw, *_picture_mesh, CoreMath::Vector2i(static_cast<int>(extent.x), static_cast<int>(extent.y)),
                    matrix * glm::inverse(to_bounds), to_bounds, effects, depth_mode, blend);
            }
        }
        CheckRendererStatus(__FILE__, __LINE__);
    }
    render.RenderWireframe(matrix * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)),
                           CoreMath::Colour(0.0f, 0.0f, 255.0f, 255.0f), false);
}

}  // namespace zav
