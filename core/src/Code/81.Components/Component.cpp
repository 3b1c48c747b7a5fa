/*
 * Links a component to its container and owning object; WakeOwner and Skip quietly do nothing
 * without a container, while GetContainer reports a failed check.
 */
#include "Code/81.Components/Component.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/90.Utility/Check.h"

namespace zav {

CComponentContainer* CComponent::GetContainer() const
{
    CHECK(_container);
    return _container;
}

void CComponent::WakeOwner() const
{
    if (_container && _container->GetOwnerObj())
        _container->GetOwnerObj()->Wake();
}

void CComponent::Skip(Pass pass)
{
    if (_container)
        _container->Skip(*this, pass);
}

}  // namespace zav
