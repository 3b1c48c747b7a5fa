/*
 * Lets the user place the owning object with the mouse and hands the outcome to the core
 * variables. UpdateInput turns the pointer into a point relative to the camera, and Update carries
 * that point through a camera transform into the object's position. A container pass runs Update
 * before UpdateInput, so a pointer movement shows in the following pass. The ready flag is the
 * handshake with the host: construction lowers it and an accepted click raises it.
 */
#include "Code/81.Components/Editor/ManipulateObj.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

constexpr float kClickDelayMs = 1000.0f;
constexpr float kWheelStepPercent = 10.0f;
// In front of the camera, in layers.
constexpr float kCameraRelativeDepth = -3.0f;
// The highest layer a flat camera shows the object at.
constexpr float kFlatCameraMaxLayer = 80.0f;

std::wstring VectorText(const CoreMath::Vector3f& v) { return fmt::format(L"({}, {}, {})", v.x(), v.y(), v.z()); }

// A component outside a container, or in one without an owner, fails the check and yields null, on
// which both update methods give up.
NObj* OwnerObj(const CComponent& component)
{
    const CComponentContainer* container = component.GetContainer();
    NObj* owner = container ? container->GetOwnerObj() : nullptr;
    CHECK(owner);
    return owner;
}

// The main script's create origin; the creation default while no script runs.
CoreMath::Vector3f MainCreateOrigin()
{
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        return CParserMgr::GetInstance().MainParser()->obj_create_origin.getCurVal();
    return CoreHelper::CoreVars().origin_default;
}

}  // namespace

// Construction changes shared state, not just this object. Clone goes through the implicit copy
// constructor, so a copy leaves the flag alone.
CManipulateObj::CManipulateObj(int32_t flags) : _flags(flags) { CoreHelper::CoreVars().manipulation.ready = false; }

void CManipulateObj::Update(double ms)
{
    NObj* owner = OwnerObj(*this);
    if (!owner)
        return;
    if (CoreHelper::CoreVars().gameplaymode) {
        owner->Destroy();
        return;
    }
    // Counting stops once the limit is reached: at 990 a pass of 16 ms gives 1006, and the value
    // stays there.
    if (_elapsed_ms < kClickDelayMs)
        _elapsed_ms = static_cast<float>(static_cast<double>(_elapsed_ms) + ms);

    auto& transform = owner->GetObjComponent<CTransform>();
    const Entities* entities = Entities::Current();
    NCamera* camera = entities ? entities->pCamera.get() : nullptr;
    if (!camera) {
        CHECK(camera);
        return;
    }
    sCamera& cameraState = camera->GetState();
    auto& cameraTransform = cameraState.GetComponent<CTransform>();

    // Without a camera manager the mode counts as 0, the scene camera. Mode 1 uses the editor
    // transform and can only come from an existing manager, so fetching the instance below needs
    // no second test. Other modes leave the position untouched.
    const int32_t mode = CCameraMgr::Exists() ? CCameraMgr::GetInstance().GetFreeCameraMode() : 0;
    if (mode == 0 || mode == 1) {
        CTransform& view = mode == 0 ? cameraTransform : CCameraMgr::GetInstance().GetEditorTransform();
        const CoreMath::Vector3f v = view.LocalToWorldPoint(_camera_relative_center_position);
        transform.SetCenterXY(v.x(), v.y());
        // The transformed point has a world depth, while SetR takes a layer, hence the multiplier.
        transform.SetR(v.z() * CTransform::get_z_to_layer_multiplier());
        if (mode == 0)
            ZAV_LOG(L"_camera_relative_center_position: {}, result: {}", VectorText(_camera_relative_center_position),
                    VectorText(v));
    }
    // A flat, unturned camera would hide the object behind the scene's upper layers.
    if (cameraState._mode.type == 1 && cameraTransform.GetRotation().y() == 0.0f)
        transform.SetR(std::min(transform.GetR(), kFlatCameraMaxLayer));
    transform.InvalidateWorld();
}

bool CManipulateObj::UpdateInput()
{
    auto& corevars = CoreHelper::CoreVars();
    if (corevars.gameplaymode) {
        CHECK(!corevars.gameplaymode);
        return false;
    }
    NObj* owner = OwnerObj(*this);
    if (!owner)
        return false;
    auto& transform = owner->GetObjComponent<CTransform>();
    const bool haveInput = CInputMgr::Exists();
    CHECK(haveInput);

    if (_flags & follow_mouse) {
        const bool haveCamera = CCameraMgr::Exists();
        CHECK(haveCamera);
        if (haveInput && haveCamera) {
            const CoreMath::Vector2i size = CCameraMgr::GetInstance().GetBackbufferSize();
            const CoreMath::Vector2f mouse = CInputMgr::GetInstance()._mouse_zav_position;
            // Moves the origin from the back buffer's corner to its middle. With a buffer of 1920
            // by 1080, a pointer at (1000, 500) becomes (40, -40). Without the follow_mouse flag
            // the point keeps whatever was set, as the member is public.
            _camera_relative_center_position = {mouse.x() - 0.5f * static_cast<float>(size.x()),
                                                mouse.y() - 0.5f * static_cast<float>(size.y()),
                                                kCameraRelativeDepth};
        }
    }
    if (!haveInput)
        return false;
    CInputMgr& input = CInputMgr::GetInstance();

    if (_flags & wheel_scales) {
        // Only the sign of the delta counts, so a fast turn within one pass still changes the
        // scale by one step: 100 becomes 90 or 110 on each axis.
        const int32_t wheel = input.GetWheelDelta();
        if (wheel != 0) {
            // Wheel up shrinks, wheel down grows.
            const float step = wheel > 0 ? -kWheelStepPercent : kWheelStepPercent;
            const CoreMath::Vector3f scale = transform.GetScale();
            transform.SetScale(scale.x() + step, scale.y() + step, scale.z() + step);
        }
    }

    // The time is added up in Update, not here. Until it reaches the limit the key state is not
    // even queried.
    if (_elapsed_ms < kClickDelayMs || input.GetZavKeyStateInfo(L"l.click").state != KeyState::down)
        return false;

    ManipulationResult& result = corevars.manipulation;
    result.Clear();
    result.scale = 100;
    const CoreMath::Vector3f origin = MainCreateOrigin();
    // The script position is that of the create origin, so the object's position is advanced by
    // the origin's share of its bounds: position 100, bounds 200 and origin 0.5 give 200. The
    // layer is passed on unchanged.
    const CoreMath::Vector3f bounds = transform.GetBounds();
    const CoreMath::Vector3f position = transform.getZavPositionTLXYR();
    result.x = position.x() + bounds.x() * origin.x();
    result.y = position.y() + bounds.y() * origin.y();
    result.r = position.z();
    // The cast drops the fraction, so 112.5 is stored as 112. Only the x scale is reported, even
    // if the axes differ.
    result.scale = static_cast<int32_t>(transform.GetScale().x());
    // Raised after the other fields are filled, so a host that sees the flag finds a complete
    // result.
    result.ready = true;
    // Comes after the last read of the transform, which belongs to the owner.
    owner->Destroy();
    ZAV_LOG(L"chosen manipulate entity coordinates \n");
    return true;
}

}  // namespace zav
