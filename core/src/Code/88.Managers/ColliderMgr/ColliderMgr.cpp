#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"

#include "Code/89.Misc/Helper_xml.h"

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

bool CColliderMgr::SaveToData(pugi::xml_node parent)
{
    return static_cast<bool>(NHelperXML::appendChild(parent, L"CColliderMgr"));
}

bool CColliderMgr::CreateFromData(const pugi::xml_node& parent)
{
    return static_cast<bool>(NHelperXML::childNamed(parent, L"CColliderMgr"));
}

}  // namespace zav
