/*
 * Builds four view and projection pairs per recompute (2D, 3D, sky and fixed to the screen) from
 * one transform, and hands them out by an object's camera relationship. RecomputeMatrices fills
 * the pairs and the getters only read them, so a change of camera, size or free camera shows after
 * the next recompute. Update moves the editor transform, which replaces the scene camera's
 * transform as the source while the free camera mode is not 0. The camera itself is looked up in
 * the current entity set at each use and may be missing.
 */
#include "Code/88.Managers/CameraMgr/CameraMgr.h"

#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"

namespace zav {

namespace {

constexpr float kPi = 3.1415927f;
// A zoom that small would divide the projections by (nearly) zero.
constexpr float kMinZoomPercent = 0.001f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// Keeps the sign; 0 counts as positive.
float GuardZoom(float percent)
{
    // Examples: 0.0005 becomes 0.001 and -0.0005 becomes -0.001, while 100 passes unchanged.
    if (std::abs(percent) >= kMinZoomPercent)
        return percent;
    return percent < 0.0f ? -kMinZoomPercent : kMinZoomPercent;
}

NCamera* CurrentCamera()
{
    const Entities* entities = Entities::Current();
    return entities ? entities->pCamera.get() : nullptr;
}

bool IsHeld(CInputMgr& input, const wchar_t* key)
{
    return input.GetZavKeyStateInfo(key).state == KeyState::pressed;
}

// A missing variable store or variable reads as 0, which makes a drag move nothing.
float MouseVar(const wchar_t* name)
{
    if (!CoreHelper::SysVars_Exists())
        return 0.0f;
    const auto& vars = CoreHelper::SysVars().user_vars.getCurVal().el;
    const auto found = vars.find(name);
    return found == vars.end() ? 0.0f : static_cast<float>(found->second.GetNumber());
}

}  // namespace

// The slot is taken by reference, so a camera created here belongs to the caller's slot; the
// manager keeps no pointer to it.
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
    NCamera* camera = CurrentCamera();
    if (!camera) {
        CHECK(camera);
        return;
    }
    // Comes after the size is stored in the core variables, as the camera is reset to the new
    // size.
    camera->Reset();
    _editor_transform.SetBoundsCentered(static_cast<float>(size.x()), static_cast<float>(size.y()));
}

void CCameraMgr::FreeCameraReset()
{
    // Without a valid viewport the editor transform keeps its current values; the constructor can
    // run into this case.
    if (!NCamera::ViewportIsValid())
        return;
    NCamera::PlaceAtViewport(_editor_transform, 200.0f);
    _editor_transform._is_camera_transform = true;
}

void CCameraMgr::RecomputeMatrices()
{
    // Cleared before the camera check, so a missing camera does not leave the request pending.
    _recompute_pending = false;
    NCamera* camera = CurrentCamera();
    if (!camera) {
        CHECK(camera);
        return;
    }
    sCamera& state = camera->GetState();
    // Only position, rotation and scale switch to the editor transform; near and far below come
    // from the camera's state in either mode.
    CTransform& source = _free_camera_mode != 0 ? _editor_transform : state.GetComponent<CTransform>();
    const CoreMath::Vector2f xy = source.getZavPositionTLXY();
    const float r = source.GetR();
    const CoreMath::Vector3f rotation = source.GetRotation();
    const CoreMath::Vector3f scale = source.GetScale();
    const float sx = GuardZoom(scale.x());
    const float sy = GuardZoom(scale.y());
    const float sz = GuardZoom(scale.z());
    const float n = -state._mode._near;
    const float f = -state._mode._far;
    const float W = static_cast<float>(_backbuffer_size.x());
    const float H = static_cast<float>(_backbuffer_size.y());
    using namespace CoreMath;

    // The eye sits at the centre of the back buffer, so the position, rotation and zoom of the
    // camera do not reach objects fixed to the screen.
    _on_camera.Set(glm::inverse(Matrix4::lookAt({W / 2, H / 2, 0.0f}, {W / 2, H / 2, -1.0f}, {0.0f, 1.0f, 0.0f})),
                   Matrix4::orthographicProjection({W, -H}, CTransform::get_layer_to_z_multiplier() * -3000.0f, f));

    // The position names the view's top left corner, so half the size is added to get the eye:
    // position (0, 0) at 1280 x 720 gives (640, 360), the same centre as the fixed view above.
    const glm::vec3 eye(xy.x() + W / 2, xy.y() + H / 2, r * CTransform::get_layer_to_z_multiplier());
    // Pitch is applied first, then yaw. Roll is left out here, since turning about the line of
    // sight changes only the up vector.
    const glm::mat4 pitch_yaw = Matrix4::rotationY(-Radians(rotation.y())) * Matrix4::rotationX(-Radians(rotation.x()));
    const glm::vec3 target = eye + glm::vec3(pitch_yaw * glm::vec4(0.0f, 0.0f, -1000.0f, 0.0f));
    const glm::vec3 up(Matrix4::rotationZ(Radians(rotation.z())) * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    const glm::mat4 view = glm::inverse(Matrix4::lookAt(eye, target, up));
    // Dropping the translation keeps the sky centred on the viewer: it turns with the camera, but
    // moving never brings it closer.
    glm::mat4 view_sky = view;
    view_sky[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);

    // Zoom shrinks the visible extent: a width of 1280 at 200 % gives 640 units, so objects appear
    // twice as large.
    const glm::vec2 zoomed(W * 100.0f / sx, -H * 100.0f / sy);
    _2d.Set(view, Matrix4::orthographicProjection(zoomed, n, f));

    // The z scale sets the field of view: 45 degrees in size at 100 %, 22.5 at 200 %.
    const float fov = -45.0f * kPi / 180.0f * 100.0f / sz;
    _3d.Set(view, Matrix4::perspectiveProjection(fov, zoomed, n, f));
    _sky.Set(view_sky, Matrix4::perspectiveProjection(fov, zoomed, 0.01f, f));
}

void CCameraMgr::Space::Set(const glm::mat4& view_matrix, const glm::mat4& projection_matrix)
{
    view = view_matrix;
    projection = projection_matrix;
    view_projection = projection * view;
}

bool CCameraMgr::IsMode2D()
{
    NCamera* camera = CurrentCamera();
    return !camera || camera->GetState()._mode.type == 1;
}

// relationship          view          projection     view-projection
// camera_default        by mode       by mode        by mode
// on_camera             on_camera     on_camera      on_camera
// view_2d               2D            2D             by mode
// view_3d               by mode       3D             by mode
// lock_y, lock_xy       by mode       by mode        by mode
// sky_box               sky           sky            sky
const CCameraMgr::Space& CCameraMgr::SpaceFor(CameraRelationship relationship, bool pin_2d, bool pin_3d) const
{
    switch (relationship) {
    case CameraRelationship::on_camera:
        return _on_camera;
    case CameraRelationship::sky_box:
        return _sky;
    case CameraRelationship::view_2d:
        // Without the pin the relationship falls through to the mode's space below, as the lock
        // relationships do.
        if (pin_2d)
            return _2d;
        break;
    case CameraRelationship::view_3d:
        if (pin_3d)
            return _3d;
        break;
    default:
        break;
    }
    return IsMode2D() ? _2d : _3d;
}

const glm::mat4& CCameraMgr::GetViewProjectionMatrix(CameraRelationship relationship) const
{
    return SpaceFor(relationship, false, false).view_projection;
}

const glm::mat4& CCameraMgr::GetProjectionMatrix(CameraRelationship relationship) const
{
    return SpaceFor(relationship, true, true).projection;
}

const glm::mat4& CCameraMgr::GetViewMatrix(CameraRelationship relationship) const
{
    // view_3d needs no pin here: RecomputeMatrices gives the 2D and 3D spaces the same view
    // matrix.
    return SpaceFor(relationship, true, false).view;
}

glm::mat4 CCameraMgr::GetTransformationMatrix(CTransform& transform, CameraRelationship relationship) const
{
    const glm::mat4& view = GetViewMatrix(relationship);
    const bool lock_y = relationship == CameraRelationship::lock_y;
    const bool lock_xy = relationship == CameraRelationship::lock_xy;
    NCamera* camera = (lock_y || lock_xy) ? CurrentCamera() : nullptr;
    // Without a camera there is nothing to face.
    if (!camera)
        return view * transform.GetTransformWorld();

    const CoreMath::Vector3f c = camera->GetState().GetComponent<CTransform>().GetRotation();
    const CoreMath::Vector3f o = transform.GetRotation();
    // Subtracts the camera's angles from the object's: a yaw of 30 under a camera yaw of 50 gives
    // -20. lock_y corrects the yaw alone, and roll stays the object's own in both cases.
    if (lock_xy)
        transform.SetRotation(o.x() - c.x(), o.y() - c.y(), o.z());
    else
        transform.SetRotation(o.x(), o.y() - c.y(), o.z());
    // The world matrix has to be rebuilt with the temporary rotation before it is read on the next
    // line.
    transform.InvalidateWorld();
    const glm::mat4 result = view * transform.GetTransformWorld();
    transform.SetRotation(o.x(), o.y(), o.z());
    // Others reading the world matrix this frame see the object's own rotation again.
    transform.InvalidateWorld();
    return result;
}

glm::mat4 CCameraMgr::GetTransformationProjectionMatrix(CTransform& transform,
                                                        CameraRelationship relationship) const
{
    // Multiplied here rather than taken from view_projection, because view_2d and view_3d pin
    // their projection while the stored product follows the mode.
    return GetProjectionMatrix(relationship) * GetTransformationMatrix(transform, relationship);
}

void CCameraMgr::Update(double delta_ms)
{
    if (_free_camera_mode != 1 || !CInputMgr::Exists())
        return;
    CInputMgr& input = CInputMgr::GetInstance();
    CTransform& t = _editor_transform;
    const CoreMath::Vector3f z = t.GetScale();
    const bool shift = IsHeld(input, L"shift.l") || IsHeld(input, L"shift.r");

    // The stamp lets each mouse movement count once; otherwise several updates within one input
    // frame would apply the same delta again.
    if (IsHeld(input, L"wheel.click") && input._mouse_moved_update != _last_drag_stamp) {
        _last_drag_stamp = input._mouse_moved_update;
        const float dx = MouseVar(L"vn_mouse_delta_x");
        const float dy = MouseVar(L"vn_mouse_delta_y");
        // With shift the drag pans: 10 pixels at 200 % move the camera 5 units. Without it the
        // drag turns the view, 0.2 degrees per pixel, and only for projection type 2.
        if (shift) {
            // The scene follows the mouse at any zoom.
            t.MoveLocalXYR(-dx / (z.x() / 100.0f), -dy / (z.y() / 100.0f), 0.0f);
        } else {
            NCamera* camera = CurrentCamera();
            if (camera && camera->GetState()._mode.type == 2) {
                const CoreMath::Vector3f rotation = t.GetRotation();
                t.SetRotation(rotation.x() - 0.2f * dy, rotation.y() + 0.2f * dx, rotation.z());
            }
        }
    }

    // Speed follows elapsed time: 16 ms gives s = 0.24, thus a turn of 0.24 degrees or a move of
    // 24 units.
    const float s = static_cast<float>(delta_ms / 1000.0) * _keyboard_speed;
    const float m = 100.0f * s;
    // Read after the drag, so that q and e keep a rotation the drag has just made.
    const CoreMath::Vector3f rotation = t.GetRotation();
    // One key acts per update, the first held in this order; w and a together move only along the
    // layers.
    if (IsHeld(input, L"w"))
        t.MoveLocalXYR(0.0f, 0.0f, -m);
    else if (IsHeld(input, L"s"))
        t.MoveLocalXYR(0.0f, 0.0f, m);
    else if (IsHeld(input, L"a"))
        t.MoveLocalXYR(-m, 0.0f, 0.0f);
    else if (IsHeld(input, L"d"))
        t.MoveLocalXYR(m, 0.0f, 0.0f);
    else if (IsHeld(input, L"r"))
        t.MoveLocalXYR(0.0f, -m, 0.0f);
    else if (IsHeld(input, L"f"))
        t.MoveLocalXYR(0.0f, m, 0.0f);
    else if (IsHeld(input, L"q"))
        t.SetRotation(rotation.x(), rotation.y(), rotation.z() - s);
    else if (IsHeld(input, L"e"))
        t.SetRotation(rotation.x(), rotation.y(), rotation.z() + s);

    const int32_t k = input.GetWheelDelta();
    if (k != 0) {
        // Only the sign of the wheel delta counts, not its size. At 16 ms the factor is 1.24 one
        // way and 1 / 1.24 the other, so opposite steps of equal duration cancel out. The z scale,
        // and with it the field of view, stays.
        float factor = static_cast<float>(delta_ms / 1000.0) * _wheel_speed * 15.0f + 1.0f;
        if (k < 1)
            factor = 1.0f / factor;
        t.SetScale(z.x() * factor, z.y() * factor, z.z());
    }
}

}  // namespace zav
