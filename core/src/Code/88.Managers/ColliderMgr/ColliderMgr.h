// The collision manager: the registered collision checks and the collision groups, kept per script
// line like the system variables. Only the tables and their clearing are here yet; registering,
// detection and the collision events come with the collision subsystem.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class CCollider;

class CColliderMgr : public CoreUtility::Singleton<CColliderMgr> {
public:
    // Which contact event a check waits for; saves store the number.
    enum class CollisionType : uint8_t {
        collision_start = 0,
        collision_exit = 1,
        collision_continue = 2,
        face_collision = 3,
    };

    // A script command run when objects of two groups meet.
    struct CollisionCheck {
        int32_t obj_lhs_group_id = 0;
        int32_t obj_rhs_group_id = 0;
        CollisionType type = CollisionType::collision_start;
        std::wstring command;
        // An expression that must be true for the check to fire; empty: always.
        std::wstring trigger_condition;
        // Face checks only: 1 left, 2 right, 3 up, 4 down.
        std::unordered_set<int32_t> restrict_to_directions;
        // The screen space current at registration; the check fires only there.
        std::wstring screenspace_name;
        int32_t source_parser_unique_id = -1;
    };

    // How far a mover must go back on the blocked axis, and the side its motion met: 0 none, 1 +x,
    // 2 -x, 3 +y, 4 -y.
    struct ImmovableBlock {
        float offset = 0.0f;
        int32_t side = 0;
    };

    CColliderMgr() = default;
    virtual ~CColliderMgr() = default;

    // The block the named object's collider meets where the object stands now (its current
    // transform, never a matrix kept for the frame). No collider is active yet: side 0, offset 0.
    virtual ImmovableBlock GetImmovableBlockDirection(const std::wstring& name, CCollider& collider,
                                                      const std::wstring& screenspace_name);

    // Stores an empty check list for the current script line; the groups stay.
    void ClearCollisionChecks();
    // Stores empty group tables for the current script line, so new names count from id 1 again.
    void ClearGroups();

    // The per-step passes of the core. No collider takes part yet, so there are no contacts to
    // carry over, no colliders to gather and no collisions to detect.
    void BeginFrame() {}
    void CollectColliders() {}
    // The fixed step's collision update.
    void UpdateAll() {}

    // The "CColliderMgr" element of a save document. No collider takes part yet: it stays empty.
    bool SaveToData(pugi::xml_node parent);
    // From the parent's "CColliderMgr"; false without one.
    bool CreateFromData(const pugi::xml_node& parent);

protected:
    LineTrackVar<std::vector<CollisionCheck>> _collision_checks;
    // Group name to id and back; both always hold the same pairs.
    LineTrackVar<std::unordered_map<std::wstring, int32_t>> _collidergroup2id;
    LineTrackVar<std::unordered_map<int32_t, std::wstring>> _id2collidergroup;
};

}  // namespace zav
