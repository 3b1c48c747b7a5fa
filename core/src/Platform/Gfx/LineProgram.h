// The line program: draws Lines meshes in one colour. It serves the wireframe outlines, where
// every fragment of a line is an edge.
#pragma once

#include <glm/mat4x4.hpp>

#include "Platform/Gfx/AbstractShaderProgram.h"
#include "Platform/Gfx/Context.h"

namespace zav::Gfx {

class LineProgram : public AbstractShaderProgram {
public:
    // Compiles and links at once; on failure the logs are on the error channel and isLinked()
    // is false. Defaults: colour (1, 1, 1, 1), identity matrix.
    LineProgram();

    LineProgram& setColor(const Color4& color);
    LineProgram& setTransformationProjectionMatrix(const glm::mat4& matrix);

private:
    GLint _colorUniform = -1;
    GLint _transformationProjectionMatrixUniform = -1;
};

}  // namespace zav::Gfx
