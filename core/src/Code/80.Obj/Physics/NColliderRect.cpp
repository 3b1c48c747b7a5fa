#include "Code/80.Obj/Physics/NColliderRect.h"

#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"

namespace zav {

sColliderRect::sColliderRect()
{
    AddComponent<CTweenCtrl>().SetExcludedTweenTypes({});
    AddComponent<CTransform>();
    AddComponent<CCollider>();
}

NColliderRect::NColliderRect(const std::wstring& name) : StateObj<sColliderRect>(NType::collider_rect, name) {}

std::shared_ptr<NColliderRect> NColliderRect::SetRect(const std::wstring& name, int32_t width, int32_t height)
{
    auto obj = std::make_shared<NColliderRect>(name);
    CCollider& collider = obj->GetState().GetComponent<CCollider>();
    collider.shape = ColliderType::rect;
    collider.size = {width, height};
    return obj;
}

std::shared_ptr<NColliderRect> NColliderRect::SetSphere(const std::wstring& name, float radius)
{
    auto obj = std::make_shared<NColliderRect>(name);
    sColliderRect& state = obj->GetState();
    state.GetComponent<CTransform>().SetR(0.0f);
    CCollider& collider = state.GetComponent<CCollider>();
    collider.shape = ColliderType::sphere;
    collider.radius = radius;
    return obj;
}

}  // namespace zav
