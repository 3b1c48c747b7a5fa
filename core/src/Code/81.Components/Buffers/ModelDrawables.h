// The scene-graph drawables of a model buffer: mesh parts in one colour or with a texture, and the
// joints that write their skin matrices before the mesh pass.
#pragma once

#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "Code/81.Components/Buffers/ModelBuffer.h"

namespace zav {

// One mesh part, drawn in one colour or with its texture by the matching program of the buffer.
class MeshPartDrawable : public Gfx::SceneGraph::Drawable {
public:
    MeshPartDrawable(Gfx::SceneGraph::Object& node, Gfx::SceneGraph::DrawableGroup& group, CModelBuffer& buffer,
                     Gfx::Mesh& mesh, const glm::vec4& colour, CModelBuffer::SkinSlice skin,
                     unsigned perVertexJointCount, unsigned secondaryPerVertexJointCount, bool doubleSided);
    MeshPartDrawable(Gfx::SceneGraph::Object& node, Gfx::SceneGraph::DrawableGroup& group, CModelBuffer& buffer,
                     Gfx::Mesh& mesh, Gfx::Texture2D& texture, CModelBuffer::SkinSlice skin,
                     unsigned perVertexJointCount, unsigned secondaryPerVertexJointCount, bool doubleSided);
    ~MeshPartDrawable() override;

    void draw(const glm::mat4& transformationMatrix, Gfx::SceneGraph::Camera& camera) override;

private:
    // The failed check's text when the program the part needs is missing.
    std::string_view MissingProgramText(bool lit) const;

    CModelBuffer& _model_buffer;
    Gfx::Mesh& _mesh;
    // Null for a part in one colour.
    Gfx::Texture2D* _texture;
    glm::vec4 _colour;
    CModelBuffer::SkinSlice _skin;
    unsigned _perVertexJointCount;
    unsigned _secondaryPerVertexJointCount;
    bool _doubleSided;
};

class JointDrawable : public Gfx::SceneGraph::Drawable {
public:
    JointDrawable(Gfx::SceneGraph::Object& node, Gfx::SceneGraph::DrawableGroup& group,
                  const glm::mat4& inverseBindMatrix, glm::mat4& slot);
    ~JointDrawable() override;

    // Writes the joint's model-space transformation times its inverse bind matrix.
    void draw(const glm::mat4& transformationMatrix, Gfx::SceneGraph::Camera& camera) override;

private:
    glm::mat4 _inverseBindMatrix;
    glm::mat4& _slot;
};

}  // namespace zav
