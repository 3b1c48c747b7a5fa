// The debug axes ("vn_axes"): six lines through the origin along x, y and z, the negative half of each
// in the full colour and the positive half in a pale one. An orientation aid beside the scene tree
// that a host other than the player can show; outside the tree and the system-object lookups, so no
// script reaches it by name.
#pragma once

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Camera/DebugLineSet.h"

namespace zav {

class NAxes : public NObj {
public:
    NAxes();

    // No update pass visits it, and it keeps nothing per frame.
    void Update(double /*ms*/) override {}
    // Through the camera's view while the axes and grid are asked for, never in the player.
    void Draw(double ms) override;

    const DebugLineSet& Lines() const { return _lines; }

private:
    DebugLineSet _lines;
};

}  // namespace zav
