// The top of every scene tree ("vn_root"): always running, never destroyed by scripts.
#pragma once

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

// The root's record: the common record plus the marker that keeps scripts from destroying it.
class sRoot : public NState_Abstract {
public:
    sRoot();
};

class NRoot : public StateObj<sRoot> {
public:
    NRoot();
};

}  // namespace zav
