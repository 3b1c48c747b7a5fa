/*
 * Creates a model buffer from a file, picks the Phong program for a part and lists the drawn parts
 * as world-space triangles. The pick depends on whether the part is skinned and whether lighting
 * is on at the time of the call. The four unskinned programs are made by makePrograms during a
 * load, the skinned ones by the scene loading, once a skin with joints was accepted.
 */
#include "Code/81.Components/Buffers/ModelBuffer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Buffers/ModelDrawables.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Context.h"

namespace zav {

CModelBuffer::CModelBuffer() = default;

// Drawables go with the scene's nodes before the meshes and textures they name.
CModelBuffer::~CModelBuffer() = default;

std::unique_ptr<CModelBuffer> CModelBuffer::CreateFromFile(const NFilepath& path)
{
    // The Phong programs need a context; a model is only ever made where one is current.
    if (!Gfx::Context::hasCurrent()) {
        ZAV_LOG_ERROR(L"CModelBuffer: no GL context to load {}", path.GetFilepathFromTop());
        return nullptr;
    }
    auto buffer = std::make_unique<CModelBuffer>();
    // A load can fail halfway, so the whole buffer is dropped and the caller gets either a loaded
    // one or null.
    if (!buffer->loadModelFromFile(path))
        return nullptr;
    return buffer;
}

NFilepath CModelBuffer::getFilepath() const
{
    if (!_stream) {
        CHECK_FAILED("_stream");
        return NFilepath();
    }
    return _stream->GetFilepath();
}

void CModelBuffer::makePrograms()
{
    using Flag = PhongShader::Flag;
    constexpr unsigned lights = 12;
    _coloredShader = std::make_unique<PhongShader>(PhongShader::Flags(), lights);
    _texturedShader = std::make_unique<PhongShader>(Flag::DiffuseTexture, lights);
    // With no lights a diffuse texture would add nothing to the picture, so the flat textured
    // program takes its texture as the ambient one.
    _coloredShader_flat = std::make_unique<PhongShader>(PhongShader::Flags(), 0);
    _texturedShader_flat = std::make_unique<PhongShader>(Flag::AmbientTexture, 0);
}

bool CModelBuffer::isLit() const
{
    // Read anew on each call, so a change of light_mode shows the next time a program is asked
    // for.
    return CoreHelper::SysVars().light_mode.getCurVal() != 0 && _apply_light;
}

CModelBuffer::PhongShader* CModelBuffer::getColoredShader(bool skinned) const
{
    if (skinned) {
        // These programs exist only when a loaded skin has joints; asking for one on any other
        // model fails the check.
        if (!_p_coloredShader_flat_skinned || !_p_coloredShader_skinned)
            CHECK_FAILED("_p_coloredShader_flat_skinned && _p_coloredShader_skinned");
        return isLit() ? _p_coloredShader_skinned.get() : _p_coloredShader_flat_skinned.get();
    }
    return isLit() ? _coloredShader.get() : _coloredShader_flat.get();
}

CModelBuffer::PhongShader* CModelBuffer::getTexturedShader(bool skinned) const
{
    if (skinned) {
        if (!_p_texturedShader_flat_skinned || !_p_texturedShader_skinned)
            CHECK_FAILED("_p_texturedShader_flat_skinned && _p_texturedShader_skinned");
        return isLit() ? _p_texturedShader_skinned.get() : _p_texturedShader_flat_skinned.get();
    }
    return isLit() ? _texturedShader.get() : _texturedShader_flat.get();
}

std::vector<CModelBuffer::WorldPrimitive> CModelBuffer::GetWorldPrimitives(const glm::mat4& world) const
{
    std::vector<WorldPrimitive> out;
    // Stands rightmost in the product below, so it acts on the vertex first: (1, 2, 3) becomes (1,
    // -2, 3) before any node transformation.
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
    for (const Part& part : _parts) {
        // The node's transformation below the root; a skinned part stands in its rest pose.
        glm::mat4 local(1.0f);
        // Walks up from the node and multiplies each parent on the left, so a node B under A ends
        // as A * B. The root's own transformation is left out. Skinned parts keep the identity,
        // since in glTF the joints place their vertices, not the mesh's node.
        if (!part.skinned)
            for (const Gfx::SceneGraph::Object* at = part.node; at && at != _root; at = at->parent())
                local = at->transformation() * local;
        const glm::mat4 matrix = world * local * mirror;
        const MeshInfo& mesh = _meshes[part.mesh];
        WorldPrimitive primitive;
        primitive.positions.reserve(mesh.positions.size());
        for (const glm::vec3& p : mesh.positions)
            primitive.positions.push_back(glm::vec3(matrix * glm::vec4(p, 1.0f)));
        primitive.triangles = mesh.triangles;
        out.push_back(std::move(primitive));
    }
    return out;
}

}  // namespace zav
