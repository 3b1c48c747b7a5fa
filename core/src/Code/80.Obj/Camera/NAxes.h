// The debug axes ("vn_axes"): an orientation aid beside the scene tree that an editor host can show.
// Outside the tree and the system-object lookups, so no script reaches it by name. Its lines come with
// the renderer; it draws nothing yet.
#pragma once

#include "Code/80.Obj/00/NObj.h"

namespace zav {

class NAxes : public NObj {
public:
    NAxes();

    // No update pass visits it, and it keeps nothing per frame.
    void Update(double /*ms*/) override {}
};

}  // namespace zav
