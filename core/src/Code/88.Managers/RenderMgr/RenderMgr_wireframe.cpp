/*
 * Draws wire cubes and a wire sphere as outlines over given matrices. Each entry point first tests
 * whether its outline may show, creates the shared _wire_buffer on first use, sets the depth mode
 * and passes a finished matrix to CWireBufferImpl::Draw.
 */
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/LineProgram.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/MeshTools.h"
#include "Platform/Gfx/Primitives.h"

namespace zav {

namespace {

constexpr CoreMath::Colour kMagenta(255.0f, 0.0f, 255.0f, 255.0f);

// Outlines are for an editor host; the player never shows them.
bool IsPlayer() { return CoreHelper::CoreVars().app_type == 1; }

// Multiplied on the right, so it shrinks the cube before the caller's matrix applies: a mesh
// coordinate of 1 becomes 0.5.
const glm::mat4& HalfScale()
{
    static const glm::mat4 half = CoreMath::Matrix4::scaling({0.5f, 0.5f, 0.5f});
    return half;
}

}  // namespace

// Both meshes are compiled here, so this work waits for the first outline that passes its test.
CRenderMgr::CWireBufferImpl::CWireBufferImpl()
    : _wire_cube(std::make_shared<Gfx::Mesh>(Gfx::MeshTools::compile(Gfx::Primitives::cubeWireframe()))),
      _wire_sphere(std::make_shared<Gfx::Mesh>(Gfx::MeshTools::compile(Gfx::Primitives::uvSphereWireframe(4, 8))))
{
}

CRenderMgr::CWireBufferImpl::~CWireBufferImpl() = default;

void CRenderMgr::CWireBufferImpl::Draw(Gfx::Mesh& mesh, const glm::mat4& matrix, const CoreMath::Colour& colour)
{
    CheckRendererStatus(__FILE__, __LINE__);
    if (!_wire_shader)
        _wire_shader = std::make_unique<Gfx::LineProgram>();
    // Scales the channels for the shader: one equal to ValOne arrives as 1.0.
    const float one = CoreMath::Colour::ValOne;
    _wire_shader->setColor({colour.r / one, colour.g / one, colour.b / one, colour.a / one});
    _wire_shader->setTransformationProjectionMatrix(matrix);
    _wire_shader->draw(mesh);
    CheckRendererStatus(__FILE__, __LINE__);
}

void CRenderMgr::RenderWireframe(const glm::mat4& matrix, const CoreMath::Colour& colour, bool force)
{
    // With force set, neither the host type nor show_bounding_boxes is asked.
    if (!force && (IsPlayer() || !CoreHelper::CoreVars().show_bounding_boxes))
        return;
    if (!_wire_buffer)
        _wire_buffer = std::make_shared<CWireBufferImpl>();
    ApplyDepthMode(0);
    _wire_buffer->Draw(_wire_buffer->GetWireCube(), matrix * HalfScale(), colour);
}

void CRenderMgr::DrawDebugOutline(const glm::mat4& matrix)
{
    if (IsPlayer() || !CoreHelper::CoreVars().show_colliders)
        return;
    if (!_wire_buffer)
        _wire_buffer = std::make_shared<CWireBufferImpl>();
    ApplyDepthMode(0);
    _wire_buffer->Draw(_wire_buffer->GetWireCube(), matrix * HalfScale(), kMagenta);
}

void CRenderMgr::DrawDebugShape(const glm::mat4& matrix)
{
    if (IsPlayer() || !CoreHelper::CoreVars().show_colliders)
        return;
    if (!_wire_buffer)
        _wire_buffer = std::make_shared<CWireBufferImpl>();
    ApplyDepthMode(1);
    // The sphere takes the matrix without HalfScale, unlike the cubes, so the caller's matrix
    // alone sets its size.
    _wire_buffer->Draw(_wire_buffer->GetWireSphere(), matrix, kMagenta);
}

}  // namespace zav
