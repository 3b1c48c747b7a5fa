// The quad every glyph is drawn on, one instance for all text, handed out by the buffer cache: a unit
// square whose texture coordinates equal its positions, since glyph textures hold their rows top
// first. Draws one glyph (with an optional inner glyph) with the glyph program.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <glm/mat4x4.hpp>

#include "Code/81.Components/Buffers/FaceColour.h"

namespace zav::Gfx {
class Mesh;
}

namespace zav {

class NState_Abstract;
struct Glyph;

class CFaceBufferImpl {
public:
    // A fill glyph painted, in its own gradient, inside an outline glyph's quad.
    struct InnerGlyph {
        const Glyph* glyph = nullptr;
        FaceColour colour;
    };

    // Builds nothing: the mesh is made on the first draw, under a current GL context.
    CFaceBufferImpl();
    ~CFaceBufferImpl();
    CFaceBufferImpl(const CFaceBufferImpl&) = delete;
    CFaceBufferImpl& operator=(const CFaceBufferImpl&) = delete;

    // Draws the glyph's texture under matrix, moved up and left by its border plus thickness, in
    // the gradient (alphas already scaled), masked by the parent state's mask. label names the draw
    // in the per-frame count. A glyph without a texture or a transparent colour0 draws nothing.
    void Render(const std::wstring& label, NState_Abstract& parent_state, const Glyph* glyph, const glm::mat4& matrix,
                const FaceColour& colour, int outline_thickness, const std::optional<InnerGlyph>& inner);

    // The quad; made on first use.
    Gfx::Mesh& GetMesh();
    // The matrix Render draws the glyph's quad with: the unit square moved up and left by the
    // glyph's border plus thickness and scaled to the glyph texture's size, under matrix.
    static glm::mat4 QuadMatrix(const Glyph& glyph, const glm::mat4& matrix, int outline_thickness);

private:
    std::unique_ptr<Gfx::Mesh> _mesh;
};

}  // namespace zav
