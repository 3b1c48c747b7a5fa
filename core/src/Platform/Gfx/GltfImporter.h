// Reads binary glTF files from memory into mesh data, images, Phong materials, skins and the
// default scene's node hierarchy. Makes no GL call. A file is checked whole when it is opened:
// anything out of range refuses it with one error line naming the file and the first bad item.
// Messages go to the Console channels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Platform/Gfx/MeshData.h"
#include "Platform/Gfx/Sampler.h"
#include "Platform/Image/Image2D.h"

namespace zav::Gfx {

class GltfImporter {
public:
    struct TextureInfo {
        unsigned image = 0;
        SamplerFilter magnification = SamplerFilter::Linear;
        SamplerFilter minification = SamplerFilter::Linear;
        SamplerMipmap mipmap = SamplerMipmap::Linear;
        SamplerWrapping wrapS = SamplerWrapping::Repeat;
        SamplerWrapping wrapT = SamplerWrapping::Repeat;
    };
    struct PhongMaterial {
        glm::vec4 diffuseColor{1.0f};
        std::optional<unsigned> diffuseTexture;
        bool doubleSided = false;
    };
    struct ImportedMesh {
        MeshData data;
        // Attributes the meshes cannot use, by their names in the file.
        std::vector<std::string> customAttributes;
    };
    struct Skin {
        std::vector<unsigned> joints;  // object (node) indices
        std::vector<glm::mat4> inverseBindMatrices;
    };
    // One mesh of an object: a glTF primitive and its material (-1 for none).
    struct MeshAssignment {
        unsigned mesh = 0;
        int material = -1;
    };
    struct SceneObject {
        // -1 for a top-level node; only objects reachable from the scene are listed.
        unsigned object = 0;
        int parent = -1;
        bool hasTrs = false;
        glm::vec3 translation{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scaling{1.0f};
        glm::mat4 transformation{1.0f};
        std::vector<MeshAssignment> meshes;
        int skin = -1;
    };
    struct Scene {
        unsigned objectCount = 0;  // the object index range: the file's node count
        std::vector<SceneObject> objects;  // parents before their children
    };

    GltfImporter();
    ~GltfImporter();
    GltfImporter(const GltfImporter&) = delete;
    GltfImporter& operator=(const GltfImporter&) = delete;

    // name is the file, for messages. Refuses (false, one error line) a file tinygltf cannot read,
    // one that refers to data outside itself for a buffer, or one with anything out of range.
    bool openData(std::span<const std::uint8_t> bytes, const std::string& name);
    bool isOpened() const;

    unsigned textureCount() const;
    std::optional<TextureInfo> texture(unsigned id) const;
    // The decoded picture, bottom row first, in the channel count it has; none for an image that
    // refers to a file outside the model or does not decode.
    std::optional<Image::Image2D> image2D(unsigned id) const;

    unsigned materialCount() const;
    // None for a material that uses a texture coordinate set other than the first, or textures
    // with differing texture transforms.
    std::optional<PhongMaterial> material(unsigned id) const;
    std::string materialName(unsigned id) const;

    // Meshes are the file's primitives, mesh after mesh.
    unsigned meshCount() const;
    // None for a sparse accessor or an attribute format the meshes cannot hold.
    std::optional<ImportedMesh> mesh(unsigned id) const;
    std::string meshName(unsigned id) const;

    unsigned skin3DCount() const;
    std::optional<Skin> skin3D(unsigned id) const;
    std::string skin3DName(unsigned id) const;

    // The "scene" of the file, else 0 when it has scenes, else -1.
    int defaultScene() const;
    std::optional<Scene> scene(unsigned id) const;
    std::string sceneName(unsigned id) const;

    unsigned animationCount() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace zav::Gfx
