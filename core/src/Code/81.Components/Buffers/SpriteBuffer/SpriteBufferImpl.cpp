#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBufferImpl.h"

#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Platform/Gfx/Mesh.h"

namespace zav {

CSpriteBufferImpl::CSpriteBufferImpl() : _quad(CBufferMgr::GetInstance().GetSharedQuadMesh()) {}

CSpriteBufferImpl::~CSpriteBufferImpl() = default;

}  // namespace zav
