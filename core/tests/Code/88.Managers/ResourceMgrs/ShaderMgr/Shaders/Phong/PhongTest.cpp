// The Phong program: the lighting judged by pixels, the engine's variants built, and the misuses
// that abort.
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Phong/NPhong.h"
#include "Platform/Gfx/GfxTestHelpers.h"
#include "Platform/Gfx/Renderer.h"
#include "Support/GlContext.h"

using namespace zav;
using zav::Test::Rgba;
using Flag = NPhong::Flag;

namespace {

// The light count of the lit programs here. setLightColors aborts on a list of any other length
// (MisuseAborts sends 11), so the helpers below size their vectors by it.
constexpr unsigned EngineLights = 12;

// The clip-space square with one normal; counter-clockwise (front-facing) unless asked otherwise.
Gfx::Mesh Square(glm::vec3 normal, bool clockwise = false)
{
    // Swapping the x ends reverses the winding but covers the same square: from x0 = -1 the first
    // triangle is (-1,-1), (1,-1), (-1,1), counter-clockwise; from x0 = 1 it is (1,-1), (-1,-1),
    // (1,1), clockwise.
    const float x0 = clockwise ? 1.0f : -1.0f;
    const float x1 = -x0;
    const float vertices[] = {
        x0, -1, 0, normal.x, normal.y, normal.z,  //
        x1, -1, 0, normal.x, normal.y, normal.z,  //
        x0, 1,  0, normal.x, normal.y, normal.z,  //
        x1, 1,  0, normal.x, normal.y, normal.z,  //
    };
    Gfx::Buffer buffer(Gfx::Buffer::TargetHint::Array);
    buffer.setData(vertices, sizeof(vertices));
    Gfx::Mesh mesh(Gfx::MeshPrimitive::TriangleStrip);
    // Location 0 takes the position and location 2 the normal, three floats each without gaps, in
    // the order of the array above.
    mesh.setCount(4).addVertexBuffer(std::move(buffer), 0,
                                     {{0, 3, Gfx::VertexAttribute::Type::Float},
                                      {2, 3, Gfx::VertexAttribute::Type::Float}});
    return mesh;
}

// Every light off but the first.
std::vector<glm::vec4> OneLight(const glm::vec4& colour)
{
    // The unused lights are white with alpha 0. A program that ignored alpha would therefore
    // brighten the pixel instead of passing unnoticed, as it could with black lights.
    std::vector<glm::vec4> colours(EngineLights, glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    colours[0] = colour;
    return colours;
}

std::vector<glm::vec4> Positions(const glm::vec4& first)
{
    // The w component tells a direction (0) from a point (1). The unused slots shine head-on at a
    // +z normal, so only their alpha keeps them dark.
    std::vector<glm::vec4> positions(EngineLights, glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    positions[0] = first;
    return positions;
}

class PhongProgram : public zav::Test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // With blending off the program's alpha lands in the target as written, so expected pixels
        // can name it directly.
        Gfx::Renderer::disable(Gfx::Renderer::Feature::Blending);
    }

    // The single pixel of a 1 x 1 target: its centre is clip (0, 0), view position (0, 0, 0).
    static Rgba DrawPixel(NPhong& program, const Gfx::Mesh& mesh)
    {
        // draw names no destination, so the target has to exist first. A new one per call leaves
        // no pixel of an earlier case behind.
        zav::Test::RenderTarget target({1, 1});
        program.draw(mesh);
        return zav::Test::PixelAt(target.read(), 0, 0);
    }
};

}  // namespace

TEST_F(PhongProgram, WithoutLightsTheAmbientColourTimesTheModelColour)
{
    NPhong program(NPhong::Flags{}, 0);
    ASSERT_TRUE(program.isLinked());
    // Component by component: 0.5 x 1, 0.25 x 1, 1 x 0.5 and 1 x 0.5, or 128, 64, 128, 128 in 8
    // bits. In each channel just one factor is below 1, so losing either colour shows.
    program.setAmbientColor({0.5f, 0.25f, 1.0f, 1.0f}).setModelColour({1.0f, 1.0f, 0.5f, 0.5f});
    // without lights these leave the program as it was
    program.setDiffuseColor({1.0f, 0.0f, 0.0f, 1.0f}).setNormalMatrix(glm::mat3(2.0f));
    EXPECT_TRUE(zav::Test::Near(DrawPixel(program, Square({0, 0, 1})), {128, 64, 128, 128}, 2));
}

TEST_F(PhongProgram, LightsAddDiffuseLightScaledByTheirAlpha)
{
    NPhong program(NPhong::Flags{}, EngineLights);
    ASSERT_TRUE(program.isLinked());
    // Black ambient leaves the colour channels to the lights alone, while its alpha of 0.5 passes
    // through untouched: hence 128 as the last component of the expected pixels below.
    program.setModelColour(glm::vec4(1.0f)).setAmbientColor({0.0f, 0.0f, 0.0f, 0.5f});
    const Gfx::Mesh front = Square({0, 0, 1});
    // Diffuse light is the cosine between normal and light direction, cut off at 0. At 60 degrees
    // (0, 0.866, 0.5) against (0, 0, 1) gives 0.5, so 128; from behind, -1 becomes 0. A point
    // light at the fragment has no direction and must give 0 rather than an undefined value.
    struct Case {
        const char* name;
        glm::vec4 position, colour;
        Rgba expected;
    } cases[] = {
        {"a light with alpha 0 adds nothing", {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 128}},
        {"head-on directional light", {0, 0, 1, 0}, {1, 0.5f, 0, 1}, {255, 128, 0, 128}},
        {"alpha is the strength", {0, 0, 1, 0}, {1, 1, 1, 0.5f}, {128, 128, 128, 128}},
        {"at 60 degrees", {0, 0.8660254f, 0.5f, 0}, {1, 1, 1, 1}, {128, 128, 128, 128}},
        {"from behind", {0, 0, -1, 0}, {1, 1, 1, 1}, {0, 0, 0, 128}},
        {"a point light exactly at the fragment", {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 128}},
        {"a point light in front", {0, 0, 5, 1}, {1, 1, 1, 1}, {255, 255, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program.setLightPositions(Positions(c.position)).setLightColors(OneLight(c.colour));
        // The second DrawPixel runs only when the check fails, to print the pixel.
        EXPECT_TRUE(zav::Test::Near(DrawPixel(program, front), c.expected, 2)) << DrawPixel(program, front);
    }
}

TEST_F(PhongProgram, DoubleSidedLightsABackFaceLikeItsFrontFace)
{
    NPhong program(NPhong::Flags{}, EngineLights);
    // Ambient stays at its default, which the unlit pixel {0, 0, 0, 255} below shows to be black
    // with alpha 1.
    program.setModelColour(glm::vec4(1.0f));
    program.setLightPositions(Positions({0, 0, 1, 0})).setLightColors(OneLight({0.5f, 1, 1, 1}));
    const Rgba front = DrawPixel(program, Square({0, 0, 1}));
    EXPECT_TRUE(zav::Test::Near(front, {128, 255, 255, 255}, 2)) << front;

    // the back of the same face: wound the other way, its normal pointing away from the light
    const Gfx::Mesh back = Square({0, 0, -1}, true);
    EXPECT_EQ(DrawPixel(program, back), (Rgba{0, 0, 0, 255}));
    program.setDoubleSided(true);
    // Exact equality: turning the normal over gives (0, 0, 1) again, the very input of the front
    // face.
    EXPECT_EQ(DrawPixel(program, back), front);
    program.setDoubleSided(false);
}

TEST_F(PhongProgram, TheEnginesVariantsBuild)
{
    const NPhong::Flags dynamic = Flag::DynamicPerVertexJointCount;
    for (const bool skinned : {false, true})
        for (const unsigned lights : {0u, EngineLights})
            for (const bool textured : {false, true}) {
                // Without lights the diffuse colour plays no part, so the unlit textured variant
                // takes its picture as the ambient texture.
                NPhong::Flags flags = textured ? NPhong::Flags(lights ? Flag::DiffuseTexture : Flag::AmbientTexture)
                                               : NPhong::Flags{};
                if (skinned)
                    flags = flags | dynamic;
                SCOPED_TRACE(::testing::Message() << flags << ", " << lights << " lights");
                // Unskinned variants pass zero for all three joint counts, since joints without
                // per-vertex joints abort.
                const NPhong program(flags, lights, skinned ? 16 : 0, skinned ? 4 : 0, skinned ? 4 : 0);
                EXPECT_TRUE(program.isLinked());
            }
}

TEST_F(PhongProgram, SkinningMovesVerticesByTheirWeightedJoints)
{
    NPhong program(Flag::DynamicPerVertexJointCount, 0, 2, 4, 4);
    // position, joint ids, weights: every vertex half on joint 0 and half on joint 1
    struct Vertex {
        // Fields are packed in attribute order, 12 + 16 + 16 bytes; the attribute list given to
        // the mesh must change with them.
        float position[3];
        unsigned ids[4];
        float weights[4];
    };
    std::vector<Vertex> vertices;
    for (const auto& p : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)})
        vertices.push_back({{p.x, p.y, 0}, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}});
    Gfx::Buffer buffer(Gfx::Buffer::TargetHint::Array);
    buffer.setData(vertices.data(), vertices.size() * sizeof(Vertex));
    Gfx::Mesh mesh(Gfx::MeshPrimitive::TriangleStrip);
    mesh.setCount(4).addVertexBuffer(std::move(buffer), 0,
                                     {{0, 3, Gfx::VertexAttribute::Type::Float},
                                      {3, 4, Gfx::VertexAttribute::Type::UnsignedInt},
                                      {4, 4, Gfx::VertexAttribute::Type::Float}});
    program.setAmbientColor(glm::vec4(1.0f)).setModelColour(glm::vec4(1.0f));
    // Two joints from the first set and none from the second, for which the mesh has no
    // attributes.
    program.setPerVertexJointCount(2, 0);
    // joint 0 keeps the square, joint 1 moves every vertex to the origin: the mix halves it
    glm::mat4 collapse(0.0f);
    // Keeps w at 1. Corner (1, 1) becomes half of (1, 1) plus half of (0, 0), that is (0.5, 0.5).
    // With 0 here w would be 0.5 too, and the perspective divide would undo the halving.
    collapse[3][3] = 1.0f;
    program.setJointMatrices(std::vector<glm::mat4>{glm::mat4(1.0f), collapse});
    // Pixels are 0.5 wide in clip space. The halved square spans -0.5 to 0.5: the centre of pixel
    // 1 at -0.25 is inside, that of pixel 0 at -0.75 outside.
    zav::Test::RenderTarget target({4, 4});
    program.draw(mesh);
    const Image::Image2D image = target.read();
    EXPECT_EQ(zav::Test::PixelAt(image, 1, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(zav::Test::PixelAt(image, 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST(PhongFlags, PrintAsTheirNames)
{
    struct Case {
        // A value may combine flags or hold a bit with no name: names are joined by a bar, and bit
        // 30 prints as its hexadecimal value, 0x40000000.
        NPhong::Flags flags;
        const char* text;
    } cases[] = {
        {NPhong::Flags{}, "Shaders::NPhong::Flags{}"},
        {NPhong::Flags(Flag::AmbientTexture) | Flag::DiffuseTexture,
         "Shaders::NPhong::Flag::AmbientTexture|Shaders::NPhong::Flag::DiffuseTexture"},
        {Flag::InstancedObjectId, "Shaders::NPhong::Flag::InstancedObjectId"},
        {NPhong::Flags(Flag::DynamicPerVertexJointCount) | NPhong::Flags(1u << 30),
         "Shaders::NPhong::Flag::DynamicPerVertexJointCount|Shaders::NPhong::Flag(0x40000000)"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << c.flags;
        EXPECT_EQ(out.str(), c.text);
    }
}

using PhongProgramDeathTest = PhongProgram;

TEST_F(PhongProgramDeathTest, MisuseAborts)
{
    // EXPECT_DEATH runs its statement in a child process, so `program` below survives each abort.
    // The texts are regular expressions, which is why the brackets in them are escaped.
    EXPECT_DEATH(NPhong(Flag::TextureTransformation, 0),
                 "Shaders::NPhong: texture transformation enabled but the shader is not textured");
    EXPECT_DEATH(NPhong(NPhong::Flags{}, 0, 3, 0, 0),
                 "count has to be zero if per-vertex joint count is zero");
    // Built with no flags, so the texture matrix and joint count setters both abort; with 12
    // lights the valid IDs end at 11.
    NPhong program(NPhong::Flags{}, EngineLights);
    EXPECT_DEATH(program.setLightColors(std::vector<glm::vec4>(11, glm::vec4(1.0f))),
                 "Shaders::NPhong::setLightColors\\(\\): expected 12 items but got 11");
    EXPECT_DEATH(program.setLightPosition(12, glm::vec4(0.0f)),
                 "Shaders::NPhong::setLightPosition\\(\\): light ID 12 is out of bounds for 12 lights");
    EXPECT_DEATH(program.setTextureMatrix(glm::mat3(1.0f)),
                 "the shader was not created with texture transformation enabled");
    EXPECT_DEATH(program.setPerVertexJointCount(1),
                 "the shader was not created with dynamic per-vertex joint count enabled");
}
