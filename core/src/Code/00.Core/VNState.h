// One complete engine state: its system variables and its entity set. The core keeps a stack of them.
#pragma once

#include <memory>

#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"

namespace zav {

class VNState {
public:
    // Fresh system variables, then a fresh entity set.
    VNState();
    // What an editor's play mode runs on. The system variables are copied deeply, so dropping the
    // copy brings the source's record back; the objects are shared, and the tree and the camera each
    // get a state entry of their own at the current write key, which ending play mode trims away.
    VNState(const VNState& other);
    VNState& operator=(const VNState& other);

    // Once per frame on the current state.
    void Update(double ms);

    std::shared_ptr<SysVars> pSysVars;
    std::shared_ptr<Entities> pEntities;
};

}  // namespace zav
