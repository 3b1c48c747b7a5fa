// A unit square (0, 0) to (1, 1) drawn in one flat colour with a small program of its own. The
// render manager paints the game area of the window with it before the picture goes over it.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>

#include "Code/90.Utility/Colour.h"

namespace zav::Gfx {
class Mesh;
}

namespace zav {

class CSquareColouredImplShader;

class CSquareColouredImpl {
public:
    // Builds the mesh; the program is built on the first draw.
    CSquareColouredImpl();
    ~CSquareColouredImpl();
    CSquareColouredImpl(const CSquareColouredImpl&) = delete;
    CSquareColouredImpl& operator=(const CSquareColouredImpl&) = delete;

    // Colour on the 0 to 255 scale. Blend, depth and target are the caller's.
    void Render(const glm::mat4& transformation_projection, const CoreMath::Colour& colour);

    // The GL name of the program; 0 before the first draw.
    uint32_t GetProgramId() const;

private:
    std::shared_ptr<Gfx::Mesh> _mesh;
    std::shared_ptr<CSquareColouredImplShader> _shader;
};

}  // namespace zav
