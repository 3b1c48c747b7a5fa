// Ready-made line meshes for outlines and debug drawing.
#pragma once

#include <glm/vec3.hpp>

#include "Platform/Gfx/MeshData.h"

namespace zav::Gfx::Primitives {

// The 12 edges of the cube with corners at -1 and 1: 8 positions, 24 indices, Lines.
MeshData cubeWireframe();

// A sphere of radius 1 around the origin: `rings` rings of latitude between the poles and
// `segments` meridians from pole to pole, Lines.
MeshData uvSphereWireframe(int rings, int segments);

// One segment from a to b, two positions, Lines.
MeshData line3D(const glm::vec3& a, const glm::vec3& b);

}  // namespace zav::Gfx::Primitives
