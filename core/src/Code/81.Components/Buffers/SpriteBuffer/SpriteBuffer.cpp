#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBufferImpl.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/Context.h"

namespace zav {

namespace {

// A failed check whose reported text is not the code's own condition.
}  // namespace

CSpriteBuffer::~CSpriteBuffer() = default;

std::unique_ptr<CComponent> CSpriteBuffer::Clone() const
{
    return std::unique_ptr<CComponent>(new CSpriteBuffer(*this));
}

void CSpriteBuffer::UpdateRenderState(NObj& object, double /*delta_ms*/)
{
    const CShaderCtrl* shaders = object.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CShaderCtrl>();
    DrawActual(object, shaders ? shaders->GetActiveShaders() : std::vector<NShader*>{});
}

void CSpriteBuffer::Draw(NObj& object, const std::vector<NShader*>& effects) { DrawActual(object, effects); }

void CSpriteBuffer::DrawActual(NObj& object, const std::vector<NShader*>& effects)
{
    NState_Abstract& state = object.GetAbstractState(NStateGetMethod::GET);
    CTransform* transform = state.TryGetComponent<CTransform>();
    if (!transform) {
        CHECK_FAILED("state.HasComponent<CTransform>()");
        return;
    }
    const CSpriteAnimationCtrl* animation = state.TryGetComponent<CSpriteAnimationCtrl>();
    if (!animation) {
        CHECK_FAILED("state.HasComponent<CSpriteAnimationCtrl>()");
        return;
    }
    // Headless hosts draw nothing; an object without an image neither.
    if (!Gfx::Context::hasCurrent() || !CBufferMgr::Exists() || !CCameraMgr::Exists() || !CRenderMgr::Exists() ||
        !CShaderMgr::Exists())
        return;
    const std::optional<TextureInfo> info = animation->GetCurrentTextureInfo_Optional();
    if (!info || !info->texture)
        return;
    if (!_impl)
        _impl = CBufferMgr::GetInstance().GetSpriteBufferImpl();

    const CRenderable* renderable = state.TryGetComponent<CRenderable>();
    const CameraRelationship relationship =
        renderable ? renderable->_camera_relationship : CameraRelationship::camera_default;
    const glm::mat4 matrix = CCameraMgr::GetInstance().GetTransformationProjectionMatrix(*transform, relationship);
    const CColour* colour = state.TryGetComponent<CColour>();
    const glm::mat4 size = CoreMath::Matrix4::scaling(
        {static_cast<float>(info->render_size.x()), static_cast<float>(info->render_size.y()), 1.0f});
    _impl->Render(state, matrix, size, colour ? colour->GetVal() : CoreMath::Colour::White, effects);
}

}  // namespace zav
