#include "Code/81.Components/Buffers/BufferMgr.h"

#include <array>

#include "Code/81.Components/Buffers/FaceBufferImpl.h"
#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBufferImpl.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Mesh.h"

namespace zav {

namespace {

// Held elsewhere too: releasing the cache's reference would free nothing.
template <typename T>
void DropIfOnlyCached(std::shared_ptr<T>& part)
{
    if (part.use_count() <= 1)
        part.reset();
}

}  // namespace

CBufferMgr::CBufferMgr()
{
    SetReleaseEntry(ReleaseSlot::buffers, this, [this](bool /*force*/) { ReleaseUnused(); });
}

CBufferMgr::~CBufferMgr() { RemoveReleaseEntry(ReleaseSlot::buffers, this); }

std::shared_ptr<CFaceBufferImpl> CBufferMgr::GetFaceBufferImpl()
{
    if (!_face_impl)
        _face_impl = std::make_shared<CFaceBufferImpl>();
    return _face_impl;
}

std::shared_ptr<CSpriteBufferImpl> CBufferMgr::GetSpriteBufferImpl()
{
    if (!_sprite_impl)
        _sprite_impl = std::make_shared<CSpriteBufferImpl>();
    return _sprite_impl;
}

std::shared_ptr<CModelBuffer> CBufferMgr::GetModelBuffer(const NFilepath& path)
{
    std::shared_ptr<CModelBuffer>& entry = _model_buffers[path.GetFilepathFromTop()];
    if (!entry)
        entry = CModelBuffer::CreateFromFile(path);
    return entry;
}

std::unique_ptr<Gfx::Mesh> CBufferMgr::MakeUnitQuadMesh(bool rows_top_first)
{
    // Position (x, y, z) then texture coordinates (u, v).
    const float v0 = rows_top_first ? 0.0f : 1.0f;
    const float v1 = 1.0f - v0;
    const std::array<float, 20> vertices{
        0.0f, 0.0f, 0.0f, 0.0f, v0,  //
        0.0f, 1.0f, 0.0f, 0.0f, v1,  //
        1.0f, 0.0f, 0.0f, 1.0f, v0,  //
        1.0f, 1.0f, 0.0f, 1.0f, v1,
    };
    Gfx::Buffer buffer;
    buffer.setData(vertices.data(), sizeof(vertices));
    auto mesh = std::make_unique<Gfx::Mesh>(Gfx::MeshPrimitive::TriangleStrip);
    mesh->setCount(4).addVertexBuffer(
        std::move(buffer), 0,
        {Gfx::VertexAttribute{Gfx::Generic::Position, 3}, Gfx::VertexAttribute{Gfx::Generic::TextureCoordinates, 2}});
    return mesh;
}

std::shared_ptr<Gfx::Mesh> CBufferMgr::GetSharedQuadMesh()
{
    // Pictures are stored bottom row first and the target's y points down.
    if (!_shared_quad)
        _shared_quad = MakeUnitQuadMesh(false);
    return _shared_quad;
}

void CBufferMgr::ReleaseUnused()
{
    DropIfOnlyCached(_face_impl);
    for (auto& [path, model] : _model_buffers)
        DropIfOnlyCached(model);
}

}  // namespace zav
