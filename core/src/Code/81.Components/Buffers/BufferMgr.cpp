#include "Code/81.Components/Buffers/BufferMgr.h"

#include <array>

#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Mesh.h"

namespace zav {

CBufferMgr::CBufferMgr() = default;
CBufferMgr::~CBufferMgr() = default;

Gfx::Mesh& CBufferMgr::GetSharedQuadMesh()
{
    if (!_sharedQuad) {
        // Position (x, y, z) then texture coordinates (u, v); v runs opposite to y, so a picture
        // stored bottom row first shows upright in a target whose y points down.
        static constexpr std::array<float, 20> vertices{
            0.0f, 0.0f, 0.0f, 0.0f, 1.0f,  //
            0.0f, 1.0f, 0.0f, 0.0f, 0.0f,  //
            1.0f, 0.0f, 0.0f, 1.0f, 1.0f,  //
            1.0f, 1.0f, 0.0f, 1.0f, 0.0f,
        };
        Gfx::Buffer buffer;
        buffer.setData(vertices.data(), sizeof(vertices));
        _sharedQuad = std::make_unique<Gfx::Mesh>(Gfx::MeshPrimitive::TriangleStrip);
        _sharedQuad->setCount(4).addVertexBuffer(
            std::move(buffer), 0,
            {Gfx::VertexAttribute{Gfx::Generic::Position, 3}, Gfx::VertexAttribute{Gfx::Generic::TextureCoordinates, 2}});
    }
    return *_sharedQuad;
}

}  // namespace zav
