// The debug grid: grey lines 100 units apart in the ground plane (x and z at y 0), from -10000 to 9900
// in each direction. It shares the axes' kind and name "vn_axes"; being outside the tree and the
// system-object lookups, neither is found by name.
#pragma once

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Camera/DebugLineSet.h"

namespace zav {

class NGrid : public NObj {
public:
    NGrid();

    // No update pass visits it, and it keeps nothing per frame.
    void Update(double /*ms*/) override {}
    // As the axes draw.
    void Draw(double ms) override;

    const DebugLineSet& Lines() const { return _lines; }

private:
    DebugLineSet _lines;
};

}  // namespace zav
