/*
 * Builds line meshes as plain MeshData on the CPU, without GL calls or shared state. Each pair of
 * consecutive indices is one segment; where there are no indices, each pair of positions is. The
 * sphere's index arithmetic relies on the order in which its positions are pushed.
 */
#include "Platform/Gfx/Primitives.h"

#include <cmath>

namespace zav::Gfx::Primitives {

MeshData cubeWireframe()
{
    MeshData data;
    data.primitive = MeshPrimitive::Lines;
    data.positions = {
        {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},      // front face (+z)
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},  // back face (-z)
    };
    data.indices = {
        0, 1, 1, 2, 2, 3, 3, 0,  // front square
        4, 5, 5, 6, 6, 7, 7, 4,  // back square
        0, 4, 1, 5, 2, 6, 3, 7,  // edges between them
    };
    data.indexType = MeshIndexType::UnsignedShort;
    return data;
}

MeshData uvSphereWireframe(int rings, int segments)
{
    MeshData data;
    data.primitive = MeshPrimitive::Lines;
    // Too few rings or segments give a mesh without positions or indices, still marked as Lines.
    if (rings < 2 || segments < 3)
        return data;

    // Bottom pole, then rings - 1 circles of latitude from the bottom up, then the top pole.
    constexpr float pi = 3.14159265358979f;
    data.positions.push_back({0, -1, 0});
    for (int ring = 1; ring < rings; ++ring) {
        const float polar = pi * static_cast<float>(ring) / static_cast<float>(rings);
        // The minus sign makes the circles climb: with 4 rings, y runs through about -0.71, 0 and
        // 0.71.
        const float y = -std::cos(polar), radius = std::sin(polar);
        for (int segment = 0; segment < segments; ++segment) {
            const float azimuth = 2.0f * pi * static_cast<float>(segment) / static_cast<float>(segments);
            data.positions.push_back({radius * std::sin(azimuth), y, radius * std::cos(azimuth)});
        }
    }
    data.positions.push_back({0, 1, 0});

    const auto top = static_cast<std::uint32_t>(data.positions.size() - 1);
    // Index 0 is the bottom pole, hence the 1 + and rings counted from 1. The modulo closes each
    // circle: with 8 segments, at(2, 8) is 9, the same vertex as at(2, 0).
    const auto at = [segments](int ring, int segment) {
        return static_cast<std::uint32_t>(1 + (ring - 1) * segments + segment % segments);
    };
    for (int ring = 1; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment)
            data.indices.insert(data.indices.end(), {at(ring, segment), at(ring, segment + 1)});
    for (int segment = 0; segment < segments; ++segment) {
        data.indices.insert(data.indices.end(), {0u, at(1, segment)});
        // With 2 rings this loop does not run, and the single circle is joined straight to both
        // poles.
        for (int ring = 1; ring + 1 < rings; ++ring)
            data.indices.insert(data.indices.end(), {at(ring, segment), at(ring + 1, segment)});
        data.indices.insert(data.indices.end(), {at(rings - 1, segment), top});
    }
    // 65536 positions still fit 16 bits, as the highest index is then 65535.
    data.indexType = data.positions.size() <= 65536 ? MeshIndexType::UnsignedShort : MeshIndexType::UnsignedInt;
    return data;
}

MeshData line3D(const glm::vec3& a, const glm::vec3& b)
{
    MeshData data;
    data.primitive = MeshPrimitive::Lines;
    data.positions = {a, b};
    return data;
}

}  // namespace zav::Gfx::Primitives
