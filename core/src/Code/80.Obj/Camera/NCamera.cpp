#include "Code/80.Obj/Camera/NCamera.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Transform.h"
#include "Code/90.Utility/Check.h"

namespace zav {

sCamera::sCamera()
{
    AddComponent<CNonDestroyable>();
    AddComponent<CTransform>()._is_camera_transform = true;
}

NCamera::NCamera() : StateObj<sCamera>(NType::sysCamera, L"vn_sys_camera") {}

std::shared_ptr<NCamera> NCamera::Create()
{
    auto camera = std::make_shared<NCamera>();
    if (!camera->Reset())
        return nullptr;
    return camera;
}

bool NCamera::Reset()
{
    const CoreMath::Vector2i size = CoreHelper::CoreVars().viewport_size;
    // Plain fields, so the check reads as the report names it.
    const struct {
        int x;
        int y;
    } viewport_size{size.x(), size.y()};
    if (!(viewport_size.x >= 0 && viewport_size.y >= 0)) {
        CHECK(viewport_size.x >= 0 && viewport_size.y >= 0);
        return false;
    }
    sCamera& record = GetState(NStateGetMethod::PUSH);
    auto& transform = record.GetComponent<CTransform>();
    transform.SetBoundsCentered(static_cast<float>(viewport_size.x), static_cast<float>(viewport_size.y));
    transform.SetXY(0.0f, 0.0f);
    transform.SetRotation(0.0f, 0.0f, 0.0f);
    transform.SetScale(100.0f, 100.0f, 100.0f);
    transform.SetR(3000.0f);
    record._mode = CameraMode{};
    return true;
}

}  // namespace zav
