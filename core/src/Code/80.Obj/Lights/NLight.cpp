#include "Code/80.Obj/Lights/NLight.h"

#include <glm/gtc/matrix_transform.hpp>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Editor/ManipulateObj.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"

namespace zav {

sLight::sLight()
{
    AddComponent<CRenderable>();
    AddComponent<CTransform>();
    AddComponent<CColour>();
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
}

NLight::NLight(const std::wstring& name) : StateObj<sLight>(NType::light, name) {}

NLight::~NLight() = default;

std::shared_ptr<NLight> NLight::Create(const std::wstring& name)
{
    auto light = std::make_shared<NLight>(name);
    light->Update(0.0);
    return light;
}

void NLight::Draw(double /*ms*/)
{
    if (!CCameraMgr::Exists() || !CRenderMgr::Exists())
        return;
    sLight& state = GetState();
    CTransform& transform = state.GetComponent<CTransform>();
    // A light has no size: any scaling is undone at every draw.
    transform.SetScale(100.0f, 100.0f, 100.0f);
    const CRenderable* renderable = state.TryGetComponent<CRenderable>();
    const glm::mat4 matrix =
        CCameraMgr::GetInstance().GetTransformationProjectionMatrix(
            transform, renderable ? renderable->_camera_relationship : CameraRelationship::camera_default) *
        glm::scale(glm::mat4(1.0f), glm::vec3(10.0f));
    CRenderMgr::GetInstance().RenderWireframe(matrix, CoreMath::Colour(255.0f, 0.0f, 0.0f, 255.0f),
                                              state.TryGetComponent<CManipulateObj>() != nullptr);
}

}  // namespace zav
