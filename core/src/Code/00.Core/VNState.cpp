#include "Code/00.Core/VNState.h"

#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"

namespace zav {

VNState::VNState() : pSysVars(std::make_shared<SysVars>()), pEntities(std::make_shared<Entities>()) {}

VNState::VNState(const VNState& other) { *this = other; }

VNState& VNState::operator=(const VNState& other)
{
    if (this == &other)
        return *this;
    pSysVars = other.pSysVars ? std::make_shared<SysVars>(*other.pSysVars) : nullptr;
    pEntities = other.pEntities ? std::make_shared<Entities>(*other.pEntities) : nullptr;
    if (!pEntities)
        return *this;

    if (pEntities->pRoot)
        Entities::PushStatesRecursive(*pEntities->pRoot);
    if (pEntities->pCamera)
        pEntities->pCamera->GetAbstractState(NStateGetMethod::PUSH);
    // The backlog keeps no history of its own; pushed all the same, so a backlog that gains one is
    // covered.
    if (pEntities->pBacklog)
        pEntities->pBacklog->GetAbstractState(NStateGetMethod::PUSH);
    return *this;
}

void VNState::Update(double ms)
{
    if (pSysVars)
        pSysVars->Update(ms);
}

}  // namespace zav
