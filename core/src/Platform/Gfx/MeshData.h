// A mesh on the CPU side, independent of any file format: what model loading fills and what the
// primitives give, before MeshTools::compile makes a GL mesh of it.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Platform/Gfx/Mesh.h"

namespace zav::Gfx {

struct MeshData {
    MeshPrimitive primitive = MeshPrimitive::Triangles;

    // Per vertex; every list that is not empty has one entry per position.
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> textureCoordinates;
    // Skinning: up to four joints per group, two groups.
    std::vector<glm::uvec4> jointIds;
    std::vector<glm::vec4> weights;
    std::vector<glm::uvec4> secondaryJointIds;
    std::vector<glm::vec4> secondaryWeights;

    // Empty for a non-indexed mesh. The index type is the width the indices are uploaded with.
    std::vector<std::uint32_t> indices;
    MeshIndexType indexType = MeshIndexType::UnsignedInt;

    bool isIndexed() const { return !indices.empty(); }
    // Vertices drawn: the index count of an indexed mesh, else the position count.
    int count() const
    {
        return static_cast<int>(isIndexed() ? indices.size() : positions.size());
    }
};

}  // namespace zav::Gfx
