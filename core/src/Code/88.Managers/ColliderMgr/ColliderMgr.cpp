#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"

namespace zav {

CColliderMgr::ImmovableBlock CColliderMgr::GetImmovableBlockDirection(const std::wstring& /*name*/,
                                                                      CCollider& /*collider*/,
                                                                      const std::wstring& /*screenspace_name*/)
{
    return {};
}

void CColliderMgr::ClearCollisionChecks() { _collision_checks.setCurVal({}); }

void CColliderMgr::ClearGroups()
{
    _collidergroup2id.setCurVal({});
    _id2collidergroup.setCurVal({});
}

}  // namespace zav
