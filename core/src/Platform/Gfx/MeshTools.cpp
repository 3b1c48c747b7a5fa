#include "Platform/Gfx/MeshTools.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <glm/geometric.hpp>

#include "Platform/Console.h"
#include "Platform/Gfx/GenericAttributes.h"

namespace zav::Gfx::MeshTools {

namespace {

// Every non-empty attribute list matches the positions; indices are in range and fit their type.
bool isConsistent(const MeshData& data)
{
    const std::size_t n = data.positions.size();
    const auto fits = [n](std::size_t size) { return size == 0 || size == n; };
    if (!fits(data.normals.size()) || !fits(data.textureCoordinates.size()) || !fits(data.jointIds.size()) ||
        !fits(data.weights.size()) || !fits(data.secondaryJointIds.size()) || !fits(data.secondaryWeights.size())) {
        Console::Error() << "Gfx::MeshTools::compile(): attribute lists do not match the" << n << "positions";
        return false;
    }
    if (data.isIndexed()) {
        const std::uint32_t largest = *std::max_element(data.indices.begin(), data.indices.end());
        if (largest >= n) {
            Console::Error() << "Gfx::MeshTools::compile(): index" << largest << "out of range for" << n
                             << "vertices";
            return false;
        }
        if (data.indexType == MeshIndexType::UnsignedShort && largest > 0xffff) {
            Console::Error() << "Gfx::MeshTools::compile(): index" << largest << "does not fit 16 bits";
            return false;
        }
    }
    return true;
}

// The same triangles without an index buffer: every attribute is repeated per index.
MeshData removeIndices(const MeshData& data)
{
    MeshData result;
    result.primitive = data.primitive;
    const auto expand = [&data](const auto& list, auto& out) {
        if (list.empty())
            return;
        out.reserve(data.indices.size());
        for (std::uint32_t index : data.indices)
            out.push_back(list[index]);
    };
    expand(data.positions, result.positions);
    expand(data.normals, result.normals);
    expand(data.textureCoordinates, result.textureCoordinates);
    expand(data.jointIds, result.jointIds);
    expand(data.weights, result.weights);
    expand(data.secondaryJointIds, result.secondaryJointIds);
    expand(data.secondaryWeights, result.secondaryWeights);
    return result;
}

// The angle at corner `at` of a triangle, in radians; 0 for a degenerate corner.
float cornerAngle(const glm::vec3& at, const glm::vec3& next, const glm::vec3& previous)
{
    const glm::vec3 u = next - at, v = previous - at;
    const float lengths = glm::length(u) * glm::length(v);
    if (lengths == 0.0f)
        return 0.0f;
    return std::acos(std::clamp(glm::dot(u, v) / lengths, -1.0f, 1.0f));
}

template <typename T>
void appendBytes(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Calls f(list, location, type) for each vertex list a mesh may have, in the order a vertex
// interleaves them.
template <typename F>
void forEachVertexList(const MeshData& data, F f)
{
    using Type = VertexAttribute::Type;
    f(data.positions, Generic::Position, Type::Float);
    f(data.normals, Generic::Normal, Type::Float);
    f(data.textureCoordinates, Generic::TextureCoordinates, Type::Float);
    f(data.jointIds, Generic::JointIds, Type::UnsignedInt);
    f(data.weights, Generic::Weights, Type::Float);
    f(data.secondaryJointIds, Generic::SecondaryJointIds, Type::UnsignedInt);
    f(data.secondaryWeights, Generic::SecondaryWeights, Type::Float);
}

}  // namespace

MeshData generateIndices(const MeshData& data)
{
    if (data.primitive != MeshPrimitive::TriangleStrip && data.primitive != MeshPrimitive::TriangleFan)
        return data;

    const auto vertexCount = static_cast<std::uint32_t>(data.count());
    std::vector<std::uint32_t> triangles;
    if (vertexCount >= 3) {
        triangles.reserve((vertexCount - 2) * 3);
        for (std::uint32_t i = 0; i + 2 < vertexCount; ++i) {
            if (data.primitive == MeshPrimitive::TriangleFan)
                triangles.insert(triangles.end(), {0, i + 1, i + 2});
            else if (i % 2 == 0)
                triangles.insert(triangles.end(), {i, i + 1, i + 2});
            else  // every second strip triangle is reversed so that all keep the same winding
                triangles.insert(triangles.end(), {i + 1, i, i + 2});
        }
    }

    MeshData result = data;
    result.primitive = MeshPrimitive::Triangles;
    if (data.isIndexed()) {
        for (std::uint32_t& index : triangles)
            index = data.indices[index];
    } else {
        result.indexType = MeshIndexType::UnsignedInt;
    }
    result.indices = std::move(triangles);
    return result;
}

std::vector<glm::vec3> generateFlatNormals(std::span<const glm::vec3> positions)
{
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        const glm::vec3 face = glm::cross(positions[i + 1] - positions[i], positions[i + 2] - positions[i]);
        const float length = glm::length(face);
        const glm::vec3 normal = length > 0.0f ? face / length : glm::vec3(0.0f);
        normals[i] = normals[i + 1] = normals[i + 2] = normal;
    }
    return normals;
}

std::vector<glm::vec3> generateSmoothNormals(std::span<const std::uint32_t> indices,
                                             std::span<const glm::vec3> positions)
{
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size())
            continue;
        // The cross product's length is twice the triangle's area, so larger faces weigh more;
        // weighing by the angle at each corner as well keeps the result independent of how a
        // surface is split into triangles.
        const glm::vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face * cornerAngle(positions[a], positions[b], positions[c]);
        normals[b] += face * cornerAngle(positions[b], positions[c], positions[a]);
        normals[c] += face * cornerAngle(positions[c], positions[a], positions[b]);
    }
    for (glm::vec3& normal : normals) {
        const float length = glm::length(normal);
        if (length > 0.0f)
            normal /= length;
    }
    return normals;
}

Mesh compile(const MeshData& input, CompileFlag flag)
{
    MeshData prepared;
    const MeshData* data = &input;
    const bool wantsNormals = flag != CompileFlag::None && input.normals.empty() && !input.positions.empty();
    if (wantsNormals && (input.primitive == MeshPrimitive::Triangles ||
                         input.primitive == MeshPrimitive::TriangleStrip ||
                         input.primitive == MeshPrimitive::TriangleFan)) {
        if (!isConsistent(input))
            return Mesh(input.primitive);
        prepared = generateIndices(input);
        if (flag == CompileFlag::GenerateSmoothNormals && prepared.isIndexed()) {
            prepared.normals = generateSmoothNormals(prepared.indices, prepared.positions);
        } else {
            if (prepared.isIndexed())
                prepared = removeIndices(prepared);
            prepared.normals = generateFlatNormals(prepared.positions);
        }
        data = &prepared;
    }

    Mesh mesh(data->primitive);
    if (!isConsistent(*data))
        return mesh;

    std::vector<VertexAttribute> attributes;
    forEachVertexList(*data, [&](const auto& list, GLuint location, VertexAttribute::Type type) {
        // Positions always: they are what the vertex count counts.
        if (!list.empty() || location == Generic::Position)
            attributes.push_back({location, std::decay_t<decltype(list)>::value_type::length(), type});
    });

    std::vector<std::uint8_t> vertices;
    std::size_t stride = 0;
    for (const VertexAttribute& attribute : attributes)
        stride += static_cast<std::size_t>(attribute.size());
    vertices.reserve(stride * data->positions.size());
    for (std::size_t i = 0; i != data->positions.size(); ++i)
        forEachVertexList(*data, [&](const auto& list, GLuint, VertexAttribute::Type) {
            if (!list.empty())
                appendBytes(vertices, list[i]);
        });

    Buffer vertexBuffer(Buffer::TargetHint::Array);
    vertexBuffer.setData(vertices.data(), vertices.size());
    mesh.addVertexBuffer(std::move(vertexBuffer), 0, attributes);

    if (data->isIndexed()) {
        Buffer indexBuffer(Buffer::TargetHint::ElementArray);
        if (data->indexType == MeshIndexType::UnsignedShort) {
            std::vector<std::uint16_t> narrow(data->indices.begin(), data->indices.end());
            indexBuffer.setData(std::span<const std::uint16_t>(narrow));
        } else {
            indexBuffer.setData(std::span<const std::uint32_t>(data->indices));
        }
        mesh.setIndexBuffer(std::move(indexBuffer), 0, data->indexType);
    }
    mesh.setCount(data->count());
    return mesh;
}

}  // namespace zav::Gfx::MeshTools
