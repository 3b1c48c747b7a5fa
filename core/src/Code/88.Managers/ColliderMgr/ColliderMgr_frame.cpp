// The collision manager's three per-frame steps and the collision filter.
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

// Ages the contact states so that each surviving pair can be compared with its own last result.
// Pairs that ended without contact go first; the rest carry result over to result_previous and get
// their per-frame marks reset.
void CColliderMgr::BeginFrame()
{
    _collision_checks.trim();
    _collision_states.trim();
    // Blocking contacts are appended in every mode, so the list is emptied in every mode too.
    _collided_pairs_cur_frame.clear();
    // Outside gameplay mode no contact is carried over: the whole map is replaced by an empty one.
    if (!LineTrackHelper::IsGameplayMode()) {
        _collision_states.setCurVal({});
        return;
    }
    CollisionStates& states = _collision_states.getCurValMod();
    // The outer map is walked by iterator because entries are erased on the way. If A holds B with
    // no_collision and C with collision_start, A stays with C alone; had C ended too, A itself
    // would go, so no empty inner map remains.
    for (auto outer = states.begin(); outer != states.end();) {
        std::erase_if(outer->second, [](const auto& entry) {
            return entry.second.result == CollisionResult::none || entry.second.result == CollisionResult::no_collision;
        });
        outer = outer->second.empty() ? states.erase(outer) : std::next(outer);
    }
    for (auto& [lhs, inner] : states) {
        for (auto& [rhs, state] : inner) {
            // Only the previous result changes here. A pair that was at collision_start enters the
            // frame with both fields at collision_start until something writes a new result.
            state.result_previous = state.result;
            state.updated_this_frame = false;
            state.command_run_this_frame = false;
            state.overlap = {};
        }
    }
}

void CColliderMgr::CollectColliders()
{
    SysVars::DistanceFilterObj filter;
    if (CoreHelper::SysVars_Exists()) {
        LineTrackVar<SysVars::DistanceFilterObj>& stored = CoreHelper::SysVars().collision_filter_from_obj;
        stored.trim();
        filter = stored.getCurVal();
        // When the named object is lost, the default filter goes both into the local copy, whose
        // limit is used below, and into the stored value, so later frames stop asking for the old
        // name.
        if (_filter_obj_ref.Refresh(filter.name) == NObjRefResult::lost) {
            filter = SysVars::DistanceFilterObj{};
            stored.setCurVal(filter);
        }
    } else {
        _filter_obj_ref.Refresh({});
    }
    const std::shared_ptr<NObj>& filter_obj = _filter_obj_ref.Get();
    if (filter_obj) {
        if (CTransform* transform = filter_obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTransform>())
            _filter_obj_position = transform->getWorldSortPoint_XYR();
        else
            CHECK_FAILED("state.HasComponent<CTransform>()", filter_obj->getName());
    }

    // In play mode the walk's reads change nothing, so with no object of these kinds at all it can
    // be left out: most scenes have no colliders, and the walk visits every object every frame.
    const bool none_exist = NObj::CountOfNType(NType::tilemap_cg) == 0 &&
                            NObj::CountOfNType(NType::tilemap_char) == 0 &&
                            NObj::CountOfNType(NType::collider_rect) == 0;
    if (none_exist && LineTrackHelper::IsGameplayMode())
        _collider_objs_cur_frame.clear();
    else
        _collider_objs_cur_frame =
            CObjHelper::getObjsWithNTypes({NType::tilemap_cg, NType::tilemap_char, NType::collider_rect});
    const auto limit = static_cast<double>(filter.distance_squared);
    // Objects that are ending or have no active collider go whether or not a filter is set. With a
    // filter object, one without a transform goes too, since no distance can be measured for it.
    std::erase_if(_collider_objs_cur_frame, [&](const std::shared_ptr<NObj>& obj) {
        if (!obj || obj->IsTerminatedOrEnding())
            return true;
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        const CCollider* collider = state.TryGetComponent<CCollider>();
        if (!collider || !collider->active)
            return true;
        if (!filter_obj)
            return false;
        CTransform* transform = state.TryGetComponent<CTransform>();
        if (!transform)
            return true;
        const CoreMath::Vector3f point = transform->getWorldSortPoint();
        const float dx = point.x() - _filter_obj_position.x();
        const float dy = point.y() - _filter_obj_position.y();
        // The limit is already squared, so no root is taken, and z plays no part. With a limit of
        // 100, offsets 6 and 8 give exactly 100 and stay; 6 and 9 give 117 and go.
        return static_cast<double>(dx) * dx + static_cast<double>(dy) * dy > limit;
    });

    _collision_states.trim();
    _collision_checks.trim();
    _collidergroup2id.trim();
    _id2collidergroup.trim();
    // Comes after the collider list is rebuilt, and passes start and exit only; UpdateAll also
    // passes collision_continue and unnamed_4.
    Update({CollisionResult::collision_start, CollisionResult::collision_exit});
}

void CColliderMgr::UpdateAll()
{
    Update({CollisionResult::collision_start, CollisionResult::collision_continue, CollisionResult::collision_exit,
            CollisionResult::unnamed_4});
}

}  // namespace zav
