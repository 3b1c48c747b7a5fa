#include "Code/81.Components/Component.h"

#include "Code/90.Utility/Check.h"

namespace zav {

CComponentContainer* CComponent::GetContainer() const
{
    CHECK(_container);
    return _container;
}

}  // namespace zav
