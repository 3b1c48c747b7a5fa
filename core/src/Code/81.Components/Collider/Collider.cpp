/*
 * Measures a collider in world space from its owner's transform, on demand, and draws the result
 * as a debug shape. Both measurements take the same path: find the owner's transform, build a
 * fresh world matrix, remove the object's own scale from it and read the centre through that same
 * matrix. The rectangle measurement moves the owner's transform for a moment and puts it back, so
 * despite being const it touches shared state and must not overlap with other use of that
 * transform. RenderDebug draws from these same measurements and keeps no shape of its own.
 */
#include "Code/81.Components/Collider/Collider.h"

#include <cmath>
#include <utility>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"

namespace zav {

namespace {

// The owner's transform, or null after a failed check.
CTransform* OwnerTransform(const CCollider& collider)
{
    // Is_InsideContainer is asked first because GetContainer reports a failed check when there is
    // no container. A container may also have no owner, which ends in the same null.
    NObj* obj = collider.Is_InsideContainer() ? collider.GetContainer()->GetOwnerObj() : nullptr;
    if (!obj) {
        CHECK(obj);
        return nullptr;
    }
    NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
    CTransform* transform = state.TryGetComponent<CTransform>();
    if (!transform) {
        CHECK(state.HasComponent<CTransform>());
        return nullptr;
    }
    return transform;
}

// The world scale on x and y without the object's own percent scale: the parents' scale and the
// multiplier. An own scale of 0 gives 0.
std::pair<float, float> ScaleWithoutOwn(const CTransform& transform, const glm::mat4& world)
{
    // The first two matrix columns are the transformed x and y axes, so their lengths give the
    // scale whatever the rotation. Lengths are never negative, so mirroring is lost here.
    const float sx = glm::length(glm::vec3(world[0]));
    const float sy = glm::length(glm::vec3(world[1]));
    const CoreMath::Vector3f own = transform.GetScale();
    // The own scale is a percentage: a world scale of 3 with an own scale of 150 gives 3 / 1.5 =
    // 2. Zero is caught before the division, and fabs keeps a negative own scale from turning the
    // size negative.
    const float fx = own.x() == 0.0f ? 0.0f : std::fabs(sx / (own.x() / 100.0f));
    const float fy = own.y() == 0.0f ? 0.0f : std::fabs(sy / (own.y() / 100.0f));
    return {fx, fy};
}

}  // namespace

CCollider::RectWorld CCollider::getCollisionRectWorld() const
{
    if (shape != ColliderType::rect && shape != ColliderType::rect_tile) {
        CHECK(shape == ColliderType::rect || shape == ColliderType::rect_tile);
        return {};
    }
    CTransform* transform = OwnerTransform(*this);
    if (!transform)
        return {};

    const CoreMath::Vector2f position = transform->getZavPositionTLXY();
    // The offset is applied by moving the object itself, so the matrix built next already contains
    // it. From here until the position is restored there must be no early return, or the object
    // would stay displaced.
    transform->SetXY(position.x() + static_cast<float>(rect_offset.x()),
                     position.y() + static_cast<float>(rect_offset.y()));
    // A mover is measured where it stands at the call: no world matrix fixed earlier in the frame,
    // of the object or of a parent, may stand in for it. The centre and the scale read one matrix.
    const glm::mat4 world = transform->GetTransformWorldFresh();
    const CoreMath::Vector3f center = transform->WorldSortPointThrough(world);
    const auto [fx, fy] = ScaleWithoutOwn(*transform, world);
    // Puts the object back and discards the world matrix worked out at the shifted position;
    // otherwise a later reader could still get the offset place.
    transform->SetXY(position.x(), position.y());
    transform->InvalidateWorld();

    // Sizes are cut to whole units and halved as integers. A width of 33 at factor 1.5 is 49.5, so
    // w is 49 and w / 2 is 24; with the centre at 100 the left edge is 76.
    const auto w = static_cast<int32_t>(fx * static_cast<float>(size.x()));
    const auto h = static_cast<int32_t>(fy * static_cast<float>(size.y()));
    const auto x = static_cast<int32_t>(center.x() - static_cast<float>(w / 2));
    const auto y = static_cast<int32_t>(center.y() - static_cast<float>(h / 2));
    return {center, {x, y, w, h}};
}

CCollider::SphereWorld CCollider::getCollisionRadiusWorld() const
{
    if (shape != ColliderType::sphere) {
        CHECK(shape == ColliderType::sphere);
        return {};
    }
    CTransform* transform = OwnerTransform(*this);
    if (!transform)
        return {};
    const glm::mat4 world = transform->GetTransformWorldFresh();
    const auto [fx, fy] = ScaleWithoutOwn(*transform, world);
    (void)fy;
    // Only the x factor counts: under parents scaled 2 by 3, a radius of 10 becomes 20.
    return {fx * radius, transform->WorldSortPointThrough(world)};
}

void CCollider::RenderDebug()
{
    if (!CRenderMgr::Exists() || !CCameraMgr::Exists())
        return;
    if (shape == ColliderType::rect || shape == ColliderType::rect_tile) {
        const CoreMath::Rect<int32_t> r = getCollisionRectWorld().rect;
        // Read from right to left: scale to the rectangle's size, then move to its middle. The
        // rectangle is given by its corner, so half the size is added: x 76 with width 49 puts the
        // middle at 100.5.
        const glm::mat4 matrix =
            CCameraMgr::GetInstance().GetViewProjectionMatrix(CameraRelationship::view_2d) *
            CoreMath::Matrix4::translation({static_cast<float>(r.x) + static_cast<float>(r.w) * 0.5f,
                                            static_cast<float>(r.y) + static_cast<float>(r.h) * 0.5f, 0.0f}) *
            CoreMath::Matrix4::scaling({static_cast<float>(r.w), static_cast<float>(r.h), 10.0f});
        CRenderMgr::GetInstance().DrawDebugOutline(matrix);
    } else if (shape == ColliderType::sphere) {
        const SphereWorld s = getCollisionRadiusWorld();
        // A sphere is drawn through the default camera, unlike the rectangles, which use the 2D
        // view.
        const glm::mat4 matrix =
            CCameraMgr::GetInstance().GetViewProjectionMatrix(CameraRelationship::camera_default) *
            CoreMath::Matrix4::translation({s.center.x(), s.center.y(), s.center.z()}) *
            CoreMath::Matrix4::scaling({s.radius, s.radius, s.radius});
        CRenderMgr::GetInstance().DrawDebugShape(matrix);
    }
}

// Compares settings, not the container, so equal colliders may belong to different objects. The
// radius is compared exactly, without tolerance.
bool CCollider::operator==(const CCollider& other) const
{
    return shape == other.shape && active == other.active && accept_collision_type == other.accept_collision_type &&
           prevent_entry == other.prevent_entry && rect_offset == other.rect_offset && radius == other.radius &&
           size == other.size;
}

}  // namespace zav
