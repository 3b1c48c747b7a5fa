#include "Code/00.Core/VNState.h"

namespace zav {

VNState::VNState() : pSysVars(std::make_shared<SysVars>()), pEntities(std::make_shared<Entities>()) {}

VNState::VNState(const VNState& other) { *this = other; }

VNState& VNState::operator=(const VNState& other)
{
    if (this == &other)
        return *this;
    pSysVars = other.pSysVars ? std::make_shared<SysVars>(*other.pSysVars) : std::make_shared<SysVars>();
    pEntities = other.pEntities ? std::make_shared<Entities>(*other.pEntities) : std::make_shared<Entities>();
    return *this;
}

}  // namespace zav
