// Binary glTF files written at test time: a JSON chunk and a binary chunk assembled by hand, so
// that damaged files can hold any value, and a few ready models.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace zav::Testing {

// The .glb bytes of the JSON and the binary chunk (no binary chunk when bin is empty).
std::string GlbBytes(const nlohmann::json& json, const std::vector<std::uint8_t>& bin);
// The same from the JSON chunk's text as it stands.
std::string GlbBytes(std::string json_text, const std::vector<std::uint8_t>& bin);

// Collects buffer views and accessors over one binary buffer.
class GltfBuilder {
public:
    GltfBuilder();

    // A buffer view over the bytes (4-byte aligned); its index.
    int View(const void* data, std::size_t size);
    // An accessor over a new view of the values; type "SCALAR", "VEC2", ... Its index.
    int Floats(const std::vector<float>& values, const std::string& type);
    int Shorts(const std::vector<std::uint16_t>& values, const std::string& type);
    // A mesh of one primitive with the attributes (name -> accessor), indices (-1 none), material
    // (-1 none) and mode (4 triangles); its index.
    int Mesh(const nlohmann::json& attributes, int indices = -1, int material = -1, int mode = 4);
    int Material(const glm::vec4& colour, int texture = -1, bool doubleSided = false);
    // A node; its index.
    int Node(const nlohmann::json& node);
    // Scene 0 with these roots, made the default.
    void Scene(const std::vector<int>& roots);

    std::string Glb() const;

    nlohmann::json json;
    std::vector<std::uint8_t> bin;
};

// A cube from -0.5 to 0.5 with 24 vertices, normals and 36 indices; baseColor colour.
std::string CubeGlb(const glm::vec4& colour, const nlohmann::json& node = nlohmann::json::object());

}  // namespace zav::Testing
