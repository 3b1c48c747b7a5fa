// The mouse-cursor object ("vn_mousecursor"): a system object beside the tree that the update pass
// and the many-result lookups visit. Only its identity is here yet; its drawing comes with input.
#pragma once

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class sCursor : public NState_Abstract {};

class NCursor : public StateObj<sCursor> {
public:
    NCursor();
};

}  // namespace zav
