// One complete engine state: its system variables and its entity set. The core keeps a stack of them.
#pragma once

#include <memory>

#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"

namespace zav {

class VNState {
public:
    VNState();
    // The system variables are copied deeply, so dropping the copy brings the source's record back;
    // the entity set is a new record that shares the source's objects.
    VNState(const VNState& other);
    VNState& operator=(const VNState& other);

    std::shared_ptr<SysVars> pSysVars;
    std::shared_ptr<Entities> pEntities;
};

}  // namespace zav
