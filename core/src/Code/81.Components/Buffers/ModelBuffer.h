// One binary glTF model file loaded into GL meshes, textures, Phong programs and a scene graph of
// nodes that carry its drawables; shared through the buffer cache by every model object that shows
// the file. Needs a current GL context to be made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "Code/81.Components/Component.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Phong/NPhong.h"
#include "Platform/Gfx/GltfImporter.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/SceneGraph/Camera.h"
#include "Platform/Gfx/SceneGraph/Drawable.h"
#include "Platform/Gfx/SceneGraph/Object.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

class NFilepath;
class NObj;
class NStream;

class CModelBuffer : public CComponent {
public:
    using PhongShader = NPhong;

    // A node's joint matrices: count matrices from first on; empty when the node has no skin.
    struct SkinSlice {
        glm::mat4* first = nullptr;
        unsigned count = 0;
        bool empty() const { return count == 0; }
    };
    struct ObjectInfo {
        Gfx::SceneGraph::Object* node = nullptr;
        SkinSlice skin;
    };
    struct MeshInfo {
        std::unique_ptr<Gfx::Mesh> mesh;
        unsigned perVertexJointCount = 0;
        unsigned secondaryPerVertexJointCount = 0;
        // Kept for readers outside drawing (the path finder's model walk areas).
        std::vector<glm::vec3> positions;
        std::vector<std::uint32_t> triangles;
    };
    // One drawn mesh part in world space: its positions and, three per triangle, indices into them
    // (empty for parts that are not triangles).
    struct WorldPrimitive {
        std::vector<glm::vec3> positions;
        std::vector<std::uint32_t> triangles;
    };

    CModelBuffer();
    ~CModelBuffer() override;

    // A model buffer is never copied with a record.
    std::unique_ptr<CComponent> Clone() const override { return nullptr; }

    // A loaded buffer, or empty when the file cannot be loaded or no GL context is current (checked
    // once the file is accepted, so a refused file says why).
    static std::unique_ptr<CModelBuffer> CreateFromFile(const NFilepath& path);
    // Why a file of the path is not read as a model (only binary glTF is); empty for a ".glb".
    static std::wstring FormatRefusal(const std::wstring& path);
    // True when the model is ready to draw.
    bool loadModelFromFile(const NFilepath& path);
    // The loaded file's path; a failed check and the undefined path before a load.
    NFilepath getFilepath() const;

    // Draws the model object; lit when light_mode is on and apply is true.
    void Render(NObj& model, bool apply);
    bool isLit() const;
    // The program of each kind for the current lighting; the skinned one for skinned parts.
    PhongShader* getColoredShader(bool skinned) const;
    PhongShader* getTexturedShader(bool skinned) const;

    // Every mesh part the model draws, with world the model object's world matrix, as drawing
    // places it (the model's local y axis mirrored; skinned parts in their rest pose).
    std::vector<WorldPrimitive> GetWorldPrimitives(const glm::mat4& world) const;

    // For tests.
    unsigned maxJointCount() const { return _maxJointCount; }
    std::size_t jointMatrixCount() const { return _jointMatrices.size(); }
    std::size_t drawableCount() const { return _drawables.size(); }
    bool hasSkinnedPrograms() const { return _p_coloredShader_skinned != nullptr; }

private:
    friend class MeshPartDrawable;

    bool load_scene(const Gfx::GltfImporter& importer,
                    const std::vector<std::optional<Gfx::GltfImporter::PhongMaterial>>& materials);
    void makePrograms();
    // The most joints one skin may have on the current context.
    static unsigned jointLimit();

    std::unique_ptr<PhongShader> _coloredShader;
    std::unique_ptr<PhongShader> _texturedShader;
    std::unique_ptr<PhongShader> _coloredShader_flat;
    std::unique_ptr<PhongShader> _texturedShader_flat;
    std::shared_ptr<PhongShader> _p_coloredShader_skinned;
    std::shared_ptr<PhongShader> _p_texturedShader_skinned;
    std::shared_ptr<PhongShader> _p_coloredShader_flat_skinned;
    std::shared_ptr<PhongShader> _p_texturedShader_flat_skinned;
    std::vector<ObjectInfo> _objects;
    std::vector<MeshInfo> _meshes;
    std::vector<std::optional<Gfx::Texture2D>> _textures;
    unsigned _maxJointCount = 0;
    std::vector<glm::mat4> _jointMatrices;
    Gfx::SceneGraph::Scene _scene;
    Gfx::SceneGraph::Camera* _camera = nullptr;
    Gfx::SceneGraph::Camera* _jointCamera = nullptr;
    Gfx::SceneGraph::Object* _root = nullptr;
    Gfx::SceneGraph::DrawableGroup _drawables;
    Gfx::SceneGraph::DrawableGroup _jointDrawables;
    // (node, mesh id, skinned) of each drawn part, in drawing order.
    struct Part {
        Gfx::SceneGraph::Object* node;
        unsigned mesh;
        bool skinned;
    };
    std::vector<Part> _parts;
    bool _apply_light = true;
    std::shared_ptr<NStream> _stream;
};

}  // namespace zav
