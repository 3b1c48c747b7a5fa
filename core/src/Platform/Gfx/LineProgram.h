// The line program: draws Lines meshes in one colour. It serves the wireframe outlines, where
// every fragment of a line is an edge; it is the flat program's colour-only form.
#pragma once

#include "Platform/Gfx/FlatProgram.h"

namespace zav::Gfx {

class LineProgram : public FlatProgram {
public:
    // Compiles and links at once; on failure the logs are on the error channel and isLinked()
    // is false. Defaults: colour (1, 1, 1, 1), identity matrix.
    LineProgram() : FlatProgram(Kind::Colour) {}
};

}  // namespace zav::Gfx
