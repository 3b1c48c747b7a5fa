// Primitives, mesh tools and the line program.
#include <algorithm>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "GfxTestHelpers.h"
#include "Support/GlContext.h"
#include "Platform/Console.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/LineProgram.h"
#include "Platform/Gfx/MeshTools.h"
#include "Platform/Gfx/Primitives.h"

using namespace zav;
using namespace zav::Gfx;
using zav::Test::Rgba;

namespace {

// Fixture for the tests that draw. It needs a suite name of its own because GoogleTest does not
// allow TEST and TEST_F to share one, and the GfxMeshTools tests work on mesh data alone.
class GfxMeshToolsGl : public zav::Test::GlTest {};

// The clip-space square as two counter-clockwise triangles over four corners.
MeshData IndexedSquare()
{
    // The corners run counter-clockwise seen from +z, so both faces look towards +z. The triangles
    // share the diagonal from corner 0 to corner 2. The primitive keeps its default, which the
    // tests below take to be a triangle list.
    MeshData data;
    data.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    data.indices = {0, 1, 2, 0, 2, 3};
    return data;
}

}  // namespace

TEST(GfxMeshTools, GenerateIndicesTurnsStripsAndFansIntoTriangles)
{
    struct Case {
        const char* name;
        MeshData input;
        std::vector<std::uint32_t> expected;
        MeshIndexType expectedType;
    };
    // Every second triangle of a strip runs the other way round, so its first two corners are
    // swapped to keep one winding: (0, 1, 2), then (2, 1, 3) and not (1, 2, 3).
    MeshData strip;
    strip.primitive = MeshPrimitive::TriangleStrip;
    strip.positions.resize(4);
    // All triangles of a fan share vertex 0, so five vertices give 5 - 2 = 3 triangles.
    MeshData fan;
    fan.primitive = MeshPrimitive::TriangleFan;
    fan.positions.resize(5);
    MeshData indexedStrip;
    indexedStrip.primitive = MeshPrimitive::TriangleStrip;
    indexedStrip.positions.resize(10);
    // The indices run backwards from 9 so that a result built from positions in the list, 0 to 3,
    // cannot pass for one built from the indices themselves. Ten vertices keep index 9 in range.
    indexedStrip.indices = {9, 8, 7, 6};
    indexedStrip.indexType = MeshIndexType::UnsignedShort;
    MeshData triangles = IndexedSquare();
    triangles.indexType = MeshIndexType::UnsignedShort;

    // Inputs without indices come out with 32-bit ones, while an input that has indices keeps its
    // own type.
    const Case cases[] = {
        {"4-vertex strip", strip, {0, 1, 2, 2, 1, 3}, MeshIndexType::UnsignedInt},
        {"5-vertex fan", fan, {0, 1, 2, 0, 2, 3, 0, 3, 4}, MeshIndexType::UnsignedInt},
        {"indexed 16-bit strip", indexedStrip, {9, 8, 7, 7, 8, 6}, MeshIndexType::UnsignedShort},
        {"triangle list unchanged", triangles, {0, 1, 2, 0, 2, 3}, MeshIndexType::UnsignedShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshData result = MeshTools::generateIndices(c.input);
        EXPECT_EQ(result.primitive, MeshPrimitive::Triangles);
        EXPECT_EQ(result.indices, c.expected);
        EXPECT_EQ(result.indexType, c.expectedType);
        EXPECT_EQ(result.positions.size(), c.input.positions.size());
    }
}

TEST(GfxMeshTools, NormalsOfAFlatQuadFaceTheViewer)
{
    const MeshData square = IndexedSquare();
    // The first triangle's edges (2, 0, 0) and (2, 2, 0) have the cross product (0, 0, 4), which
    // normalises to (0, 0, 1).
    const std::vector<glm::vec3> smooth = MeshTools::generateSmoothNormals(square.indices, square.positions);
    ASSERT_EQ(smooth.size(), 4u);
    for (const glm::vec3& normal : smooth) {
        EXPECT_NEAR(normal.x, 0.0f, 1e-6f);
        EXPECT_NEAR(normal.y, 0.0f, 1e-6f);
        EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    }

    // Two faces of a roof share an edge: its vertices get the normalised average.
    const std::vector<glm::vec3> roof{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 2, 0}, {1, 2, 0}};
    // The first two triangles form one slope and the last two the other, meeting at vertices 2 and
    // 3. Vertex 2 touches one triangle of the first slope but two of the second, so a plain sum of
    // face normals would lean to one side. Weighted by the corner's angle they balance: 90 degrees
    // against 54.7 + 35.3.
    const std::vector<std::uint32_t> roofIndices{0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    const std::vector<glm::vec3> roofNormals = MeshTools::generateSmoothNormals(roofIndices, roof);
    EXPECT_NEAR(roofNormals[2].y, 0.0f, 1e-6f);
    EXPECT_NEAR(roofNormals[2].z, 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(roofNormals[0]), 1.0f, 1e-6f);
    // Vertex 0 belongs to the first slope only, whose normal points along (0, -1, 1).
    EXPECT_LT(roofNormals[0].y, 0.0f);

    // No indices are passed, so each three positions in a row form a triangle. The first has the
    // edges (1, 0, 0) and (0, 1, 1), whose cross product is (0, -1, 1), of length sqrt(2).
    const std::vector<glm::vec3> flat = MeshTools::generateFlatNormals(roof);
    EXPECT_NEAR(flat[0].z, 1.0f / std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(flat[0].y, -1.0f / std::sqrt(2.0f), 1e-6f);
}

TEST(GfxMeshTools, WireframePrimitives)
{
    struct Case {
        const char* name;
        MeshData data;
        std::size_t edges;
    };
    // Four rings leave three circles between the poles, each of 8 edges, and each of the 8
    // meridians runs through 4 edges from pole to pole: 24 + 32 = 56.
    const Case cases[] = {
        {"cube", Primitives::cubeWireframe(), 12},
        {"uv sphere, 4 rings, 8 segments", Primitives::uvSphereWireframe(4, 8), 3 * 8 + 4 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.primitive, MeshPrimitive::Lines);
        ASSERT_EQ(c.data.indices.size(), 2 * c.edges);
        std::set<std::pair<std::uint32_t, std::uint32_t>> distinct;
        for (std::size_t i = 0; i < c.data.indices.size(); i += 2) {
            const std::uint32_t a = c.data.indices[i], b = c.data.indices[i + 1];
            // An assertion, because the checks after the loop use such indices to look up
            // positions.
            ASSERT_LT(std::max(a, b), c.data.positions.size());
            EXPECT_NE(a, b);
            // minmax puts the smaller index first, so an edge listed once in each direction counts
            // as the same edge.
            distinct.insert(std::minmax(a, b));
        }
        EXPECT_EQ(distinct.size(), c.edges) << "an edge appears twice";
    }

    // The cube's edges run along one axis each, from -1 to 1.
    const MeshData cube = Primitives::cubeWireframe();
    for (std::size_t i = 0; i < cube.indices.size(); i += 2) {
        const glm::vec3 a = cube.positions[cube.indices[i]], b = cube.positions[cube.indices[i + 1]];
        // A length of 2 is a side of the cube; a diagonal across a face would measure about 2.83.
        EXPECT_FLOAT_EQ(glm::length(b - a), 2.0f);
        EXPECT_EQ(std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)}), 1.0f);
    }
    for (const glm::vec3& p : Primitives::uvSphereWireframe(4, 8).positions)
        EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f);
}

TEST_F(GfxMeshToolsGl, CompiledMeshesDraw)
{
    struct Case {
        const char* name;
        MeshData data;
        MeshTools::CompileFlag flag;
    };
    MeshData indexed16 = IndexedSquare();
    indexed16.indexType = MeshIndexType::UnsignedShort;
    MeshData indexed32 = IndexedSquare();
    indexed32.textureCoordinates = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MeshData strip;
    strip.primitive = MeshPrimitive::TriangleStrip;
    // The strip zigzags, bottom left, bottom right, top left, top right, so that its two triangles
    // fill the square.
    strip.positions = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    MeshData skinned = IndexedSquare();
    // The weights add up to 1 and the second set weighs nothing. The row shows that a mesh
    // carrying these extra attributes still draws in full with a program that is given no joint
    // matrices.
    skinned.jointIds.assign(4, glm::uvec4(0, 1, 2, 3));
    skinned.weights.assign(4, glm::vec4(0.25f));
    skinned.secondaryJointIds.assign(4, glm::uvec4(4));
    skinned.secondaryWeights.assign(4, glm::vec4(0.0f));

    const Case cases[] = {
        {"indexed 16-bit, smooth normals", indexed16, MeshTools::CompileFlag::GenerateSmoothNormals},
        {"indexed 32-bit with texture coordinates", indexed32, MeshTools::CompileFlag::None},
        {"strip, flat normals", strip, MeshTools::CompileFlag::GenerateFlatNormals},
        {"joint ids and weights", skinned, MeshTools::CompileFlag::None},
    };
    // No matrix is set: the meshes are already in clip space and cover the whole target.
    FlatProgram program;
    ASSERT_TRUE(program.isLinked());
    program.setColor({0, 1, 0, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each row starts cleared to transparent black and binds itself, so the
        // draw below goes to it and pixels from an earlier row cannot make this one pass.
        zav::Test::RenderTarget target({4, 4});
        const Mesh mesh = MeshTools::compile(c.data, c.flag);
        EXPECT_GT(mesh.count(), 0);
        program.draw(mesh);
        const Image::Image2D image = target.read();
        for (int y = 0; y != 4; ++y)
            for (int x = 0; x != 4; ++x)
                EXPECT_EQ(zav::Test::PixelAt(image, x, y), (Rgba{0, 255, 0, 255})) << x << "," << y;
    }

    // Indices beyond the vertices are refused rather than drawn.
    MeshData broken = IndexedSquare();
    // Four vertices allow indices 0 to 3, so 4 is the first value out of range.
    broken.indices.back() = 4;
    std::ostringstream errors;
    {
        // Errors go to the string stream while this object lives, and the text is examined after
        // its scope has ended.
        Console::Redirect redirect(Console::Channel::error, errors);
        EXPECT_EQ(MeshTools::compile(broken).count(), 0);
    }
    EXPECT_NE(errors.str().find("index 4 out of range"), std::string::npos) << errors.str();
}

TEST_F(GfxMeshToolsGl, LineProgramDrawsItsColourAlongTheLine)
{
    LineProgram program;
    ASSERT_TRUE(program.isLinked());
    // Through the centres of row 4 of an 8x8 target, reaching past both sides.
    const Mesh line = MeshTools::compile(Primitives::line3D({-2, 0.125f, 0}, {2, 0.125f, 0}));
    EXPECT_EQ(line.primitive(), MeshPrimitive::Lines);
    // The centre of row 4 of 8 lies at (4 + 0.5) / 8 * 2 - 1 = 0.125, the line's y. On a target of
    // another height it would no longer run through a row's centre.
    zav::Test::RenderTarget target({8, 8});
    // With the identity matrix the line's positions are clip coordinates as they stand.
    program.setColor({1, 0.5f, 0, 1}).setTransformationProjectionMatrix(glm::mat4(1.0f));
    program.draw(line);

    const Image::Image2D image = target.read();
    for (int x = 0; x != 8; ++x) {
        // Half of 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
        EXPECT_TRUE(zav::Test::Near(zav::Test::PixelAt(image, x, 4), {255, 128, 0, 255}, 1)) << x;
        // The rows on both sides must keep the clear colour, which shows that the line is a single
        // pixel thick.
        EXPECT_EQ(zav::Test::PixelAt(image, x, 3), (Rgba{0, 0, 0, 0})) << x;
        EXPECT_EQ(zav::Test::PixelAt(image, x, 5), (Rgba{0, 0, 0, 0})) << x;
    }
}
