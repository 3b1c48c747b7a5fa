// The debug grid in the ground plane: an orientation aid beside the scene tree that an editor host can
// show. It shares the axes' kind and name "vn_axes"; being outside the tree and the system-object
// lookups, neither is found by name. Its lines come with the renderer; it draws nothing yet.
#pragma once

#include "Code/80.Obj/00/NObj.h"

namespace zav {

class NGrid : public NObj {
public:
    NGrid();

    // No update pass visits it, and it keeps nothing per frame.
    void Update(double /*ms*/) override {}
};

}  // namespace zav
