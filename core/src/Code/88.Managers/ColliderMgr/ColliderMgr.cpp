/*
 * Keeps the collision groups and the checks scripts register between them. Group names are turned
 * into ids on first use, and checks store those ids, the command and the screen space current at
 * registration. Adding a check replaces an earlier one with the same key, so repeating a call does
 * not pile up duplicates. Groups, checks and collision states are held in tracked values, while
 * the objects and pairs of the current frame are plain containers that are cleared directly.
 */
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The current screen space's name and base parser; empty and -1 without one.
std::pair<std::wstring, int32_t> CurrentScreenspace()
{
    if (!CoreHelper::SysVars_Exists())
        return {{}, -1};
    const std::shared_ptr<Screenspace> screenspace = CoreHelper::SysVars().current_screenspace();
    if (!screenspace)
        return {{}, -1};
    return {screenspace->getName(), screenspace->source_parser_unique_id};
}

bool CheckNamesValid(const std::wstring& lhs, const std::wstring& rhs, const std::wstring& command)
{
    // Runs before the group ids are looked up, so a refused call registers no group. Equal names
    // are refused: a group is not checked against itself here. An empty trigger condition is
    // allowed and not tested.
    if (lhs.empty() || rhs.empty() || command.empty() || lhs == rhs) {
        ZAV_LOG_ERROR(L"invalid parameters");
        return false;
    }
    return true;
}

// The checks `replaced` picks give way to the new one, which fires in the current screen space.
template <typename Replaced>
void PutCheck(std::vector<CColliderMgr::CollisionCheck>& checks, CColliderMgr::CollisionCheck check,
              const Replaced& replaced)
{
    // Erasing first and appending after means a replaced check moves to the end of the list and
    // takes on the present screen space, not the one it had.
    std::erase_if(checks, replaced);
    std::tie(check.screenspace_name, check.source_parser_unique_id) = CurrentScreenspace();
    checks.push_back(std::move(check));
}

}  // namespace

int32_t CColliderMgr::GetCollisionGroupID(const std::wstring& name)
{
    if (name.empty()) {
        ZAV_LOG_ERROR(L"collision_group_name is empty");
        return 0;
    }
    const auto& groups = _collidergroup2id.getCurVal();
    if (const auto found = groups.find(name); found != groups.end())
        return found->second;
    // Ids count up from 1: with two groups known, the next name gets 3. 0 is never handed out, so
    // it can report a refused name.
    const auto id = static_cast<int32_t>(static_cast<uint32_t>(groups.size()) + 1U);
    if (id == -1) {
        ZAV_LOG_ERROR(L"collision id has reached max: {}. ", id);
        return 0;
    }
    // Both maps change together; GetCollisionGroupName relies on each id having its entry in the
    // second one.
    _collidergroup2id.getCurValMod().emplace(name, id);
    _id2collidergroup.getCurValMod().emplace(id, name);
    return id;
}

std::wstring CColliderMgr::GetCollisionGroupName(int32_t id)
{
    const auto& names = _id2collidergroup.getCurVal();
    if (const auto found = names.find(id); found != names.end())
        return found->second;
    ZAV_LOG_ERROR(L"collision id: {} does not exist.", id);
    return {};
}

void CColliderMgr::ClearGroups()
{
    // Numbering starts at 1 again after this, while checks already stored keep the ids they were
    // added with.
    _collidergroup2id.setCurVal({});
    _id2collidergroup.setCurVal({});
}

bool CColliderMgr::AddCollisionCheck(const std::wstring& lhs, const std::wstring& rhs, CollisionType type,
                                     const std::wstring& command, const std::wstring& trigger_condition)
{
    if (!CheckNamesValid(lhs, rhs, command))
        return false;
    const int32_t a = GetCollisionGroupID(lhs);
    const int32_t b = GetCollisionGroupID(rhs);
    // The last two fields are placeholders that PutCheck fills. The key is both groups in the
    // given order plus the type, so a start and an exit check for one pair exist side by side,
    // while a new command or condition replaces the old.
    PutCheck(_collision_checks.getCurValMod(), {a, b, type, NHelper::RemoveQuotes(command), trigger_condition, {}, {}, -1},
             [&](const CollisionCheck& check) {
                 return check.obj_lhs_group_id == a && check.obj_rhs_group_id == b && check.type == type;
             });
    return true;
}

bool CColliderMgr::AddFaceCollisionCheck(const std::wstring& lhs, const std::wstring& rhs,
                                         const std::wstring& command, const std::wstring& trigger_condition,
                                         const std::unordered_set<int32_t>& directions)
{
    if (!CheckNamesValid(lhs, rhs, command))
        return false;
    const int32_t a = GetCollisionGroupID(lhs);
    const int32_t b = GetCollisionGroupID(rhs);
    PutCheck(_collision_checks.getCurValMod(),
             {a, b, CollisionType::face_collision, NHelper::RemoveQuotes(command), trigger_condition, directions, {}, -1},
             [&](const CollisionCheck& check) {
                 // The direction set belongs to the key: face checks of one pair with different
                 // sets are kept side by side.
                 return check.obj_lhs_group_id == a && check.obj_rhs_group_id == b &&
                        check.restrict_to_directions == directions;
             });
    return true;
}

void CColliderMgr::RemoveCollisionChecks(const std::wstring& lhs, const std::wstring& rhs)
{
    // The lookup registers a name it does not know yet, so removing checks for a new group still
    // gives it an id.
    const int32_t a = GetCollisionGroupID(lhs);
    const int32_t b = GetCollisionGroupID(rhs);
    std::erase_if(_collision_checks.getCurValMod(), [&](const CollisionCheck& check) {
        return check.obj_lhs_group_id == a && check.obj_rhs_group_id == b;
    });
    // Checks go only in the given order of groups, but this frame's pairs go in either order,
    // whichever side was recorded first.
    std::erase_if(_collided_pairs_cur_frame, [&](const CollidedPair& pair) {
        return (pair.lhs_gid == a && pair.rhs_gid == b) || (pair.lhs_gid == b && pair.rhs_gid == a);
    });
}

void CColliderMgr::ClearCollisionChecks()
{
    _collision_checks.setCurVal({});
    _collision_states.setCurVal({});
    _collider_objs_cur_frame.clear();
    _collided_pairs_cur_frame.clear();
    // Collision event functions held by the core are removed too, so that none outlives its check.
    // The groups and their ids stay.
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().RemoveEventFunctions({EventFunctionKind::collision});
}

std::wstring CColliderMgr::GetCollisionTypeString(CollisionType type)
{
    static const std::unordered_map<uint8_t, std::wstring> cache{
        {static_cast<uint8_t>(CollisionType::collision_start), L"collision_start"},
        {static_cast<uint8_t>(CollisionType::collision_exit), L"colliision_exit"},
        {static_cast<uint8_t>(CollisionType::collision_continue), L"collision_continue"},
        {static_cast<uint8_t>(CollisionType::face_collision), L"face_collision"},
    };
    // A value outside the table fails the check and gives an empty string.
    const auto iter = cache.find(static_cast<uint8_t>(type));
    if (iter == cache.end()) {
        CHECK(iter != cache.end());
        return {};
    }
    return iter->second;
}

}  // namespace zav
