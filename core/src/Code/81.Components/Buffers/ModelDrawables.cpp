#include "Code/81.Components/Buffers/ModelDrawables.h"

#include <span>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The model's local y axis is mirrored: file space has y up, the engine's y runs down.
glm::mat4 drawablePartMatrix(const CModelBuffer::SkinSlice& skin, const glm::mat4& transformation, const glm::mat4& root)
{
    // Skinned parts take the root's transformation: the joint matrices carry the nodes'.
    return (skin.empty() ? transformation : root) * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
}

void drawableSetSkin(CModelBuffer::PhongShader& program, const CModelBuffer::SkinSlice& skin, unsigned perVertex,
             unsigned secondary)
{
    if (skin.empty())
        return;
    program.setJointMatrices(std::span<const glm::mat4>(skin.first, skin.count));
    program.setPerVertexJointCount(perVertex, secondary);
}

void drawableCountedDraw(CModelBuffer::PhongShader& program, Gfx::Mesh& mesh)
{
    program.draw(mesh);
    if (CRenderMgr::Exists())
        CRenderMgr::GetInstance().CountDraw();
}

}  // namespace

MeshPartDrawable::MeshPartDrawable(Gfx::SceneGraph::Object& node, Gfx::SceneGraph::DrawableGroup& group,
                                   CModelBuffer& buffer, Gfx::Mesh& mesh, const glm::vec4& colour,
                                   CModelBuffer::SkinSlice skin, unsigned perVertexJointCount,
                                   unsigned secondaryPerVertexJointCount, bool doubleSided)
    : Drawable(node, &group), _model_buffer(buffer), _mesh(mesh), _texture(nullptr), _colour(colour), _skin(skin),
      _perVertexJointCount(perVertexJointCount), _secondaryPerVertexJointCount(secondaryPerVertexJointCount),
      _doubleSided(doubleSided)
{
}

MeshPartDrawable::MeshPartDrawable(Gfx::SceneGraph::Object& node, Gfx::SceneGraph::DrawableGroup& group,
                                   CModelBuffer& buffer, Gfx::Mesh& mesh, Gfx::Texture2D& texture,
                                   CModelBuffer::SkinSlice skin, unsigned perVertexJointCount,
                                   unsigned secondaryPerVertexJointCount, bool doubleSided)
    : Drawable(node, &group), _model_buffer(buffer), _mesh(mesh), _texture(&texture), _colour(1.0f), _skin(skin),
      _perVertexJointCount(perVertexJointCount), _secondaryPerVertexJointCount(secondaryPerVertexJointCount),
      _doubleSided(doubleSided)
{
}

MeshPartDrawable::~MeshPartDrawable() = default;

std::string_view MeshPartDrawable::MissingProgramText(bool lit) const
{
    if (_texture)
        return lit ? "_model_buffer._p_texturedShader_skinned" : "_model_buffer._p_texturedShader_flat_skinned";
    return lit ? "_model_buffer._p_coloredShader_skinned" : "_model_buffer._p_coloredShader_flat_skinned";
}

void MeshPartDrawable::draw(const glm::mat4& transformationMatrix, Gfx::SceneGraph::Camera& camera)
{
    const bool lit = _model_buffer.isLit();
    CModelBuffer::PhongShader* program = _texture ? _model_buffer.getTexturedShader(!_skin.empty())
                                                  : _model_buffer.getColoredShader(!_skin.empty());
    if (!program) {
        CHECK_FAILED(MissingProgramText(lit));
        return;
    }
    const glm::mat4 matrix = drawablePartMatrix(_skin, transformationMatrix, _model_buffer._root->transformation());
    program->setTransformationMatrix(matrix).setProjectionMatrix(camera.projectionMatrix());
    if (lit) {
        program->setNormalMatrix(glm::transpose(glm::inverse(glm::mat3(matrix))));
        if (_texture)
            program->bindDiffuseTexture(*_texture).setDiffuseColor(glm::vec4(1.0f));
        else
            program->setDiffuseColor(_colour);
        program->setAmbientColor(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)).setDoubleSided(_doubleSided);
    } else if (_texture) {
        // White: the program applies the model colour itself, once.
        program->bindAmbientTexture(*_texture).setAmbientColor(glm::vec4(1.0f));
    } else {
        program->setAmbientColor(_colour);
    }
    drawableSetSkin(*program, _skin, _perVertexJointCount, _secondaryPerVertexJointCount);
    drawableCountedDraw(*program, _mesh);
}

JointDrawable::JointDrawable(Gfx::SceneGraph::Object& node, Gfx::SceneGraph::DrawableGroup& group,
                             const glm::mat4& inverseBindMatrix, glm::mat4& slot)
    : Drawable(node, &group), _inverseBindMatrix(inverseBindMatrix), _slot(slot)
{
}

JointDrawable::~JointDrawable() = default;

void JointDrawable::draw(const glm::mat4& transformationMatrix, Gfx::SceneGraph::Camera&)
{
    _slot = transformationMatrix * _inverseBindMatrix;
}

}  // namespace zav
