// The collision manager: collision groups and the checks scripts register for them, kept per script
// line; every frame it gathers the colliders near the filter object, finds the pairs of different
// groups that touch, settles each pair into start, continue or exit, and queues the registered
// commands. It also tells the tween manager how far a mover must go back out of blocking colliders.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/88.Managers/ObjMgr/NObjRef.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CCollider;
class NObj;

class CColliderMgr : public CoreUtility::Singleton<CColliderMgr> {
public:
    // Which contact event a check waits for; saves store the number.
    enum class CollisionType : uint8_t {
        collision_start = 0,
        collision_exit = 1,
        collision_continue = 2,
        face_collision = 3,
    };

    // A pair's result in one frame; saves store the number.
    enum class CollisionResult : uint8_t {
        none = 0,  // not settled yet
        collision_start = 1,
        collision_exit = 2,
        collision_continue = 3,
        unnamed_4 = 4,  // set by nothing; the fixed step's update still lists it
        no_collision = 5,
    };

    // A script command run when objects of two groups meet.
    struct CollisionCheck {
        int32_t obj_lhs_group_id = 0;
        int32_t obj_rhs_group_id = 0;
        CollisionType type = CollisionType::collision_start;
        std::wstring command;
        // An expression that must expand to "true" for the check to fire; empty: always.
        std::wstring trigger_condition;
        // Face checks only: the sides of the first object the second stands on (1 left, 2 right,
        // 3 up, 4 down).
        std::unordered_set<int32_t> restrict_to_directions;
        // The screen space current at registration; the check fires only there.
        std::wstring screenspace_name;
        // That screen space's base parser: the command runs for it.
        int32_t source_parser_unique_id = -1;

        bool operator==(const CollisionCheck&) const = default;
    };

    // The contact of one pair of objects; the outer key names the side with the smaller group id.
    struct CollisionState {
        int32_t lhs_gid = 0;
        int32_t rhs_gid = 0;
        CollisionResult result = CollisionResult::none;
        CollisionResult result_previous = CollisionResult::none;
        CoreMath::Vector3f lhs_position;
        CoreMath::Vector3f rhs_position;
        // The largest rectangle overlap of this frame's contacts.
        CoreMath::Vector3f overlap;
        std::wstring objects_and_check_screenspace;
        bool updated_this_frame = false;
        bool command_run_this_frame = false;
    };
    using CollisionStates = std::unordered_map<std::wstring, std::unordered_map<std::wstring, CollisionState>>;

    // Two objects found touching in this frame.
    struct CollidedPair {
        std::wstring lhs_name;
        std::wstring rhs_name;
        int32_t lhs_gid = 0;
        int32_t rhs_gid = 0;
        CoreMath::Vector3f lhs_position;
        CoreMath::Vector3f rhs_position;
        CoreMath::Vector3f overlap;
        std::wstring screenspace_name;

        bool operator==(const CollidedPair&) const = default;
    };

    // How far a mover must go on the blocked axis (offset, added to that coordinate) and the way it
    // is pushed (side): 0 none, 1 toward smaller x, 2 toward larger x, 3 toward smaller y, 4 toward
    // larger y.
    struct ImmovableBlock {
        float offset = 0.0f;
        int32_t side = 0;
    };

    CColliderMgr();
    virtual ~CColliderMgr();

    // ---- Groups ----
    // The group's id, registering a new name (ids run 1, 2, 3 …); 0 for an empty name.
    int32_t GetCollisionGroupID(const std::wstring& name);
    // Empty (with an error) for an unknown id.
    std::wstring GetCollisionGroupName(int32_t id);
    // Stores empty group tables for the current script line, so new names count from 1 again.
    void ClearGroups();

    // ---- Checks (written for the current script line) ----
    // False, with "invalid parameters", for an empty name or command or two equal names; a check
    // of the same groups and type is replaced. The command loses its surrounding quotes.
    bool AddCollisionCheck(const std::wstring& lhs, const std::wstring& rhs, CollisionType type,
                           const std::wstring& command, const std::wstring& trigger_condition);
    // A face check replaces one of the same groups with the same sides.
    bool AddFaceCollisionCheck(const std::wstring& lhs, const std::wstring& rhs, const std::wstring& command,
                               const std::wstring& trigger_condition, const std::unordered_set<int32_t>& directions);
    // The checks of that ordered pair, every type, and this frame's contacts between the two groups.
    void RemoveCollisionChecks(const std::wstring& lhs, const std::wstring& rhs);
    // Every check, contact state and queued collision command; the groups stay.
    void ClearCollisionChecks();
    static std::wstring GetCollisionTypeString(CollisionType type);

    const std::vector<CollisionCheck>& GetCollisionChecks() { return _collision_checks.getCurVal(); }
    const CollisionStates& GetCollisionStates() { return _collision_states.getCurVal(); }
    const std::vector<std::shared_ptr<NObj>>& get_collider_objs_cur_frame() const { return _collider_objs_cur_frame; }
    const std::vector<CollidedPair>& get_collided_pairs_cur_frame() const { return _collided_pairs_cur_frame; }

    // ---- Per frame ----
    // Ages the contact states and empties the contact list.
    void BeginFrame();
    // Gathers the running colliders of the collision kinds near the filter object, then handles
    // starts and exits.
    void CollectColliders();
    // The fixed step's update: continues too, and the starts and exits not handled yet.
    void UpdateAll();
    // Detects, settles every pair once per frame and runs the checks whose result is listed; face
    // checks in every call. Nothing outside gameplay mode, without physics or without checks.
    void Update(const std::unordered_set<CollisionResult>& results);
    // Appends the touching pairs among the objects, in the order of a pairwise scan (i < j). An
    // entry that cannot be judged is left out, its failed check reported once per object.
    void DetectCollisions_ThisFrame(const std::vector<std::shared_ptr<NObj>>& objects,
                                    std::vector<CollidedPair>& contacts);

    // Formats the command with the two names and positions and queues it for the parser.
    void ExecuteCollisionCommand(int32_t source_parser_unique_id, uint8_t type, const std::wstring& command,
                                 const std::wstring& lhs_name, const std::wstring& rhs_name,
                                 const CoreMath::Vector3f& lhs_position, const CoreMath::Vector3f& rhs_position,
                                 const CoreMath::Vector3f& overlap);

    // ---- Blocking colliders ----
    // The overlaps of the mover's collider, measured where its transform stands at the call, with
    // the blocking colliders of the latest collection; each blocker touched is recorded as a contact.
    std::vector<CoreMath::Vector3f> CheckImmovableCollision(const std::wstring& name, CCollider& collider,
                                                            const std::wstring& screenspace_name);
    // The push out of the deepest blocker, within the entry allowance.
    virtual ImmovableBlock GetImmovableBlockDirection(const std::wstring& name, CCollider& collider,
                                                      const std::wstring& screenspace_name);

    // ---- Saves ----
    // Appends "CColliderMgr": the checks, the contact states and the group table.
    bool SaveToData(pugi::xml_node parent);
    // From the parent's "CColliderMgr"; false without one or at a damaged child, keeping what was
    // read before it.
    bool CreateFromData(const pugi::xml_node& parent);

protected:
    // Queues the formatted line on the core's main queue; the line runs later as a temporary of
    // the parser.
    virtual void ExecuteCollisionCommand_Actual(int32_t source_parser_unique_id, ParseHandler::ParseInfo&& info);

    LineTrackVar<std::vector<CollisionCheck>> _collision_checks;
    LineTrackVar<CollisionStates> _collision_states;
    // Group name to id and back; both always hold the same pairs.
    LineTrackVar<std::unordered_map<std::wstring, int32_t>> _collidergroup2id;
    LineTrackVar<std::unordered_map<int32_t, std::wstring>> _id2collidergroup;

    std::vector<CollidedPair> _collided_pairs_cur_frame;
    std::vector<std::shared_ptr<NObj>> _collider_objs_cur_frame;
    NObjRef _filter_obj_ref;
    CoreMath::Vector3f _filter_obj_position;

private:
    void SettleCollisionStates(const std::vector<CollidedPair>& contacts, CollisionStates& states);
    void RunCollisionChecks(const std::unordered_set<CollisionResult>& results, CollisionStates& states,
                            const std::vector<CollisionCheck>& checks);
    void RunFaceCollisionCheck(const CollisionCheck& check, const std::vector<NObj*>& face_objects);
    // Reports a collider that cannot be judged once per object.
    bool FirstReportFor(const std::shared_ptr<NObj>& obj);

    std::set<std::weak_ptr<NObj>, std::owner_less<>> _reported_bad_colliders;
    // The detection's working lists, kept so that a step allocates nothing once they have grown.
    struct DetectScratch;
    std::unique_ptr<DetectScratch> _detect_scratch;
};

}  // namespace zav
