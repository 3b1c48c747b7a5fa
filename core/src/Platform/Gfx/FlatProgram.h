// The flat program: every fragment takes one colour, or, textured, the texel at
// (textureMatrix * (u, v, 1)) from texture unit 0 times that colour. No lighting.
#pragma once

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "Platform/Gfx/AbstractShaderProgram.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav::Gfx {

class FlatProgram : public AbstractShaderProgram {
public:
    enum class Kind { Colour, Textured };

    // Compiles and links at once; on failure the logs are on the error channel and isLinked()
    // is false. Defaults: colour (1, 1, 1, 1), identity matrices.
    explicit FlatProgram(Kind kind = Kind::Colour);

    Kind kind() const { return _kind; }

    FlatProgram& setColor(const Color4& color);
    FlatProgram& setTransformationProjectionMatrix(const glm::mat4& matrix);
    // Textured only; ignored otherwise.
    FlatProgram& setTextureMatrix(const glm::mat3& matrix);
    FlatProgram& bindTexture(Texture2D& texture);

private:
    Kind _kind;
    GLint _colorUniform = -1;
    GLint _transformationProjectionMatrixUniform = -1;
    GLint _textureMatrixUniform = -1;
};

}  // namespace zav::Gfx
