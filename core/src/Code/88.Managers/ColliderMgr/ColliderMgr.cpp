#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"

namespace zav {

void CColliderMgr::ClearCollisionChecks() { _collision_checks.setCurVal({}); }

void CColliderMgr::ClearGroups()
{
    _collidergroup2id.setCurVal({});
    _id2collidergroup.setCurVal({});
}

}  // namespace zav
