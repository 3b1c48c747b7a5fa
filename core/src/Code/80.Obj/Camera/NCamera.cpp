#include "Code/80.Obj/Camera/NCamera.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

sCamera::sCamera()
{
    AddComponent<CNonDestroyable>();
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
    AddComponent<CTransform>()._is_camera_transform = true;
}

NCamera::NCamera() : StateObj<sCamera>(NType::sysCamera, L"vn_sys_camera")
{
    // Lives as long as its entity set: no line revert may make it not yet created.
    _runState.reset(NRunState::running);
}

NCamera::~NCamera() { _follow_target.reset(); }

std::shared_ptr<NCamera> NCamera::Create()
{
    auto camera = std::make_shared<NCamera>();
    if (!camera->Reset())
        return nullptr;
    return camera;
}

bool NCamera::ViewportIsValid()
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
    return true;
}

void NCamera::PlaceAtViewport(CTransform& transform, float r)
{
    const CoreMath::Vector2i size = CoreHelper::CoreVars().viewport_size;
    transform.SetBoundsCentered(size);
    transform.SetXY(0.0f, 0.0f);
    transform.SetRotation(0.0f, 0.0f, 0.0f);
    transform.SetScale(100.0f, 100.0f, 100.0f);
    transform.SetR(r);
}

bool NCamera::Reset()
{
    if (!ViewportIsValid())
        return false;
    sCamera& record = GetState(NStateGetMethod::PUSH);
    PlaceAtViewport(record.GetComponent<CTransform>(), 3000.0f);
    record._mode = CameraMode{};
    record._follow_settings = CameraFollowSettings{};
    record._range_x.reset();
    record._range_y.reset();
    record._range_r.reset();
    ClearFollowTarget();
    return true;
}

float NCamera::FollowStepMs(int render_fps)
{
    // A render period over a second truncates to 0 frames per second: one frame a second then.
    return 1000.0f / static_cast<float>(render_fps < 1 ? 1 : render_fps);
}

void NCamera::Update_Last()
{
    if (CoreHelper::CoreVars().check_frame_ids && !_core_render_new_frame) {
        CHECK_FAILED("_is_unique_core_render_frame");
        return;
    }
    UpdateFollow(FollowStepMs(CTimeMgr::GetInstance().GetRenderFPS()));
    GetState().Update_Last();
}

}  // namespace zav
