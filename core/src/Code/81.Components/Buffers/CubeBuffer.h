// The sky box's render buffer: a cube around the eye whose faces show a cube map looked up by
// direction, drawn behind everything under the sky camera relationship.
#pragma once

#include <memory>

#include <glm/mat4x4.hpp>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Colour.h"
#include "Platform/Gfx/AbstractShaderProgram.h"
#include "Platform/Gfx/Mesh.h"

namespace zav::Gfx {
class CubeMapTexture;
}

namespace zav {

class NObj;
class TextureCube;

// Draws a cube map on the cube's inside: colour times the map sampled in the vertex's direction.
class CubeBufferShaderImpl : public Gfx::AbstractShaderProgram {
public:
    CubeBufferShaderImpl();

    CubeBufferShaderImpl& setColour(const glm::vec4& colour);
    CubeBufferShaderImpl& setTransformationProjectionMatrix(const glm::mat4& matrix);

private:
    GLint _colourUniform = -1;
    GLint _matrixUniform = -1;
};

// The cube's mesh and program, made on the first draw.
class CCubeBufferImpl {
public:
    CCubeBufferImpl();

    // colour on the 0 to 255 scale; alpha 0 draws no cube, yet the debug box is still asked for.
    void Render(const glm::mat4& matrix, Gfx::CubeMapTexture* cubemap, const CoreMath::Colour& colour);

private:
    std::shared_ptr<Gfx::Mesh> _mesh;
    std::shared_ptr<CubeBufferShaderImpl> _shader;
};

class CCubeBuffer : public CComponent {
public:
    CCubeBuffer();
    ~CCubeBuffer() override;

    // Never copied: gives none.
    std::unique_ptr<CComponent> Clone() const override { return nullptr; }

    // The sky box's transform under the sky relationship, its colour (opaque white without one).
    void Render(NObj& skybox, TextureCube& cube);

private:
    std::shared_ptr<CCubeBufferImpl> _impl;
};

}  // namespace zav
