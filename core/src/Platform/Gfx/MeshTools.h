// Turning mesh data into GL meshes: index generation for strips and fans, normal generation and
// compilation into interleaved buffers at the generic attribute locations.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/MeshData.h"

namespace zav::Gfx::MeshTools {

enum class CompileFlag {
    None,
    // For triangle meshes without normals: one normal per face (an indexed mesh is first
    // turned into separate triangles).
    GenerateFlatNormals,
    // For triangle meshes without normals: per vertex, averaged over the faces that share the
    // vertex through the index buffer (a mesh without indices gets flat normals).
    GenerateSmoothNormals,
};

// A triangle strip or fan as an indexed triangle list with the same faces and winding. An indexed
// input keeps its index type (16-bit lists stay 16-bit); other primitives come back unchanged.
MeshData generateIndices(const MeshData& data);

// One normal per vertex of a triangle list: each triangle's vertices get its face normal.
std::vector<glm::vec3> generateFlatNormals(std::span<const glm::vec3> positions);
// One normal per position: the normalised sum of the normals of the triangles (three indices
// each) that use it, weighted by their area and by their angle at the vertex.
std::vector<glm::vec3> generateSmoothNormals(std::span<const std::uint32_t> indices,
                                             std::span<const glm::vec3> positions);

// A GL mesh with one interleaved vertex buffer (position, then normal, texture coordinates,
// joint ids, weights, secondary joint ids, secondary weights, each when present) and, for indexed
// data, an index buffer of the data's index type. Inconsistent data (an attribute list of the
// wrong length, an index out of range or too large for 16 bits) is reported on the error channel
// and gives a mesh that draws nothing.
Mesh compile(const MeshData& data, CompileFlag flag = CompileFlag::None);

}  // namespace zav::Gfx::MeshTools
