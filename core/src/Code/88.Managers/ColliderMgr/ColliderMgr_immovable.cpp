// Blocking colliders: how far a mover's collider has entered the colliders that prevent entry, and
// the push that takes it back out to the entry allowance.
#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

using CoreMath::Vector3f;

// Tests one mover against the list that CollectColliders left, like shape against like shape. A
// rect mover gets one signed penetration for each blocking rect it overlaps. A sphere mover gets
// an empty result even on contact, because its contacts are only recorded. Movers of other shapes
// return at once.
std::vector<Vector3f> CColliderMgr::CheckImmovableCollision(const std::wstring& name, CCollider& collider,
                                                            const std::wstring& screenspace_name)
{
    std::vector<Vector3f> penetrations;
    if (CoreHelper::SysVars_Exists())
        CoreHelper::SysVars().collision_filter_from_obj.trim();

    const bool sphere_mover = collider.shape == ColliderType::sphere;
    if (!sphere_mover && collider.shape != ColliderType::rect)
        return penetrations;
    CCollider::SphereWorld own_sphere;
    CCollider::RectWorld own_rect;
    if (sphere_mover)
        own_sphere = collider.getCollisionRadiusWorld();
    else
        own_rect = collider.getCollisionRectWorld();
    const Vector3f own_position = sphere_mover ? own_sphere.center : own_rect.center;

    struct Blocking {
        std::wstring name;
        int32_t group_id = 0;
        Vector3f position;
        Vector3f overlap;
    };
    // Contacts are held here and appended after the loop, so the early return on a null entry
    // records none of them.
    std::vector<Blocking> blocking;
    for (const std::shared_ptr<NObj>& collider_obj : _collider_objs_cur_frame) {
        if (!collider_obj) {
            CHECK(collider_obj);
            return penetrations;
        }
        // CollectColliders drops objects that are ending but does not ask for the running state,
        // so that is tested here.
        if (collider_obj->GetRunState() != NRunState::running)
            continue;
        const CCollider* other = collider_obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CCollider>();
        if (!other || !other->active || !other->prevent_entry)
            continue;
        if (sphere_mover) {
            if (other->shape != ColliderType::sphere)
                continue;
            const CCollider::SphereWorld s = other->getCollisionRadiusWorld();
            // The mover's own sphere shares its centre and is skipped this way; the rect branch
            // leaves the mover out by name instead.
            if (s.center == own_sphere.center)
                continue;
            const float dx = s.center.x() - own_sphere.center.x();
            const float dy = s.center.y() - own_sphere.center.y();
            const float dz = s.center.z() - own_sphere.center.z();
            // Touching counts as contact: radii 3 and 2 at distance 5 are recorded.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) <= own_sphere.radius + s.radius)
                blocking.push_back({collider_obj->getName(), other->group_id, s.center, {}});
        } else {
            if (other->shape != ColliderType::rect || collider_obj->getName() == name)
                continue;
            const CCollider::RectWorld r = other->getCollisionRectWorld();
            const auto overlap = own_rect.rect.intersection(r.rect);
            if (!overlap)
                continue;
            int32_t ow = overlap->x();
            int32_t oh = overlap->y();
            // The sign points the way out. A mover starting at x 0 that reaches 2 into a rect
            // starting at x 8 gets -2, a push to lower x. Equal starts stay positive.
            if (own_rect.rect.x < r.rect.x)
                ow = -ow;
            if (own_rect.rect.y < r.rect.y)
                oh = -oh;
            penetrations.emplace_back(static_cast<float>(ow), static_cast<float>(oh), 0.0f);
            // The recorded overlap is unsigned, unlike the penetration returned to the caller.
            blocking.push_back({collider_obj->getName(), other->group_id, r.center,
                                {static_cast<float>(std::abs(ow)), static_cast<float>(std::abs(oh)), 0.0f}});
        }
    }
    for (Blocking& b : blocking) {
        _collided_pairs_cur_frame.push_back({name, std::move(b.name), collider.group_id, b.group_id, own_position,
                                             b.position, b.overlap, screenspace_name});
    }
    return penetrations;
}

// Reduces all penetrations to a single push, the largest among their least-overlap axes. The call
// also records the contacts, so calling it twice in a frame records them twice.
CColliderMgr::ImmovableBlock CColliderMgr::GetImmovableBlockDirection(const std::wstring& name, CCollider& collider,
                                                                      const std::wstring& screenspace_name)
{
    ImmovableBlock block;
    for (const Vector3f& p : CheckImmovableCollision(name, collider, screenspace_name)) {
        // The axis of least overlap is the way out; ties take x.
        if (std::fabs(p.x()) > std::fabs(p.y())) {
            if (p.y() != 0.0f && std::fabs(p.y()) > std::fabs(block.offset))
                block = {p.y(), p.y() > 0.0f ? 4 : 3};
        } else if (p.x() != 0.0f && std::fabs(p.x()) > std::fabs(block.offset)) {
            block = {p.x(), p.x() > 0.0f ? 2 : 1};
        }
    }
    const float allowance =
        CoreHelper::SysVars_Exists() ? static_cast<float>(CoreHelper::SysVars().physics_entry_allowance.getCurVal()) : 0.0f;
    // The allowance shortens the push towards zero, leaving the mover that far inside: with an
    // allowance of 1, side 3 at -5 becomes -4 and side 2 at 5 becomes 4. Without SysVars the
    // allowance is 0 and the push is full.
    if (block.side == 1 || block.side == 3)
        block.offset += allowance;
    else if (block.side == 2 || block.side == 4)
        block.offset -= allowance;
    return block;
}

}  // namespace zav
