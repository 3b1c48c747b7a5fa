#include "Code/88.Managers/CameraMgr/CameraMgr.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/90.Utility/Check.h"

namespace zav {

CCameraMgr::CCameraMgr(std::shared_ptr<NCamera>& camera)
{
    if (!camera)
        camera = NCamera::Create();
    FreeCameraReset();
}

void CCameraMgr::setBackbufferSize(const CoreMath::Vector2i& size)
{
    _backbuffer_size = size;
    CoreHelper::CoreVars().viewport_size = size;
    const Entities* entities = Entities::Current();
    NCamera* camera = entities ? entities->pCamera.get() : nullptr;
    if (!camera) {
        CHECK(camera);
        return;
    }
    camera->Reset();
    _editor_transform.SetBoundsCentered(static_cast<float>(size.x()), static_cast<float>(size.y()));
}

void CCameraMgr::FreeCameraReset()
{
    const CoreMath::Vector2i size = CoreHelper::CoreVars().viewport_size;
    // Plain fields, so the check reads as the report names it.
    const struct {
        int x;
        int y;
    } viewport_size{size.x(), size.y()};
    if (!(viewport_size.x >= 0 && viewport_size.y >= 0)) {
        CHECK(viewport_size.x >= 0 && viewport_size.y >= 0);
        return;
    }
    _editor_transform.SetBoundsCentered(static_cast<float>(viewport_size.x), static_cast<float>(viewport_size.y));
    _editor_transform.SetXY(0.0f, 0.0f);
    _editor_transform.SetRotation(0.0f, 0.0f, 0.0f);
    _editor_transform.SetScale(100.0f, 100.0f, 100.0f);
    _editor_transform.SetR(200.0f);
    _editor_transform._is_camera_transform = true;
}

}  // namespace zav
