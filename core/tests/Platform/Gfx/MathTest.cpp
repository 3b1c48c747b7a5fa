// The matrix conventions the renderer relies on.
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "Code/90.Utility/Matrix.h"
#include "Code/90.Utility/Range.h"
#include "Platform/Gfx/SceneGraph/Object.h"
#include "Support/GlmExpect.h"

using namespace zav;
namespace M4 = zav::CoreMath::Matrix4;
namespace M3 = zav::CoreMath::Matrix3;

namespace {

constexpr float Pi = 3.14159265358979f;

using Testing::ExpectNear;

// Perspective divide from clip space to normalised device coordinates. w must not be zero. An
// orthographic projection leaves w at 1, so there the division changes nothing.
glm::vec4 Divided(const glm::vec4& clip)
{
    return clip / clip.w;
}

}  // namespace

TEST(GfxMath, PixelProjectionMapsCornersOfTheTarget)
{
    // The render targets' projection: pixel (0, 0) is the top-left corner of clip space.
    for (const glm::vec2 size : {glm::vec2(1280, 720), glm::vec2(64, 32)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        const float w = size.x, h = size.y;
        // The camera sits over the middle of the target and looks down -z, and the negative height
        // flips y so that rows count downwards. For 1280x720, pixel (0, 0) is (-640, -360) from
        // the centre, giving x = -640 * 2 / 1280 = -1 and y = -360 * 2 / -720 = 1. lookAt returns
        // camera to world, so it has to be inverted here.
        const glm::mat4 projection =
            M4::orthographicProjection({w, -h}, 0.0f, 1000.0f) *
            glm::inverse(M4::lookAt({w / 2, h / 2, 1}, {w / 2, h / 2, -1000}, {0, 1, 0}));
        // Only x and y are under test. With z = 0 the depth is just the matrix's translation term,
        // so that term is taken as the expected value.
        ExpectNear(Divided(projection * glm::vec4(0, 0, 0, 1)), {-1, 1, projection[3][2], 1});
        ExpectNear(Divided(projection * glm::vec4(w, h, 0, 1)), {1, -1, projection[3][2], 1});
        // Depth runs from z = 1 (nearest) to z = -999 (farthest).
        EXPECT_NEAR(Divided(projection * glm::vec4(0, 0, 1, 1)).z, -1.0f, 1e-4f);
        EXPECT_NEAR(Divided(projection * glm::vec4(0, 0, -999, 1)).z, 1.0f, 1e-4f);
    }
}

TEST(GfxMath, OrthographicProjectionElements)
{
    // With near 2 and far 10 the depth terms are 2 / -8 = -0.25 and 12 / -8 = -1.5. A point at z =
    // -2 then lands at 0.5 - 1.5 = -1, and one at z = -10 at 2.5 - 1.5 = 1. glm indexes the column
    // first, so [3][2] is the translation in z.
    const glm::mat4 m = M4::orthographicProjection({200, -100}, 2.0f, 10.0f);
    glm::mat4 expected(0.0f);
    expected[0][0] = 2.0f / 200;
    expected[1][1] = 2.0f / -100;
    expected[2][2] = 2.0f / (2 - 10);
    expected[3][2] = (2.0f + 10) / (2 - 10);
    expected[3][3] = 1;
    ExpectNear(m, expected);
}

TEST(GfxMath, RotationsAreRightHanded)
{
    // The vectors have w = 0, which makes them directions that a translation cannot move.
    struct Case {
        const char* name;
        glm::mat4 rotation;
        glm::vec4 from, to;
    };
    const float quarter = Pi / 2;
    const Case cases[] = {
        {"Rz(90) maps x to y", M4::rotationZ(quarter), {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"Rx(90) maps y to z", M4::rotationX(quarter), {0, 1, 0, 0}, {0, 0, 1, 0}},
        {"Ry(90) maps z to x", M4::rotationY(quarter), {0, 0, 1, 0}, {1, 0, 0, 0}},
        {"Rz(30) maps x to (cos, sin)", M4::rotationZ(Pi / 6), {1, 0, 0, 0}, {std::cos(Pi / 6), std::sin(Pi / 6), 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.rotation * c.from, c.to);
    }
}

TEST(GfxMath, TranslationAndScalingConstructors)
{
    // The rightmost matrix applies first: (1, 1, 1) scales to (2, 3, 4) and then moves to (3, 5,
    // 7). The other order would give (4, 9, 16).
    ExpectNear(M4::translation({1, 2, 3}) * M4::scaling({2, 3, 4}) * glm::vec4(1, 1, 1, 1), {3, 5, 7, 1});
    // The same order in two dimensions: (1, 1) scales to (0.5, 0.25), and the offset then brings x
    // to 1.
    const glm::vec3 uv = M3::translation({0.5f, 0}) * M3::scaling({0.5f, 0.25f}) * glm::vec3(1, 1, 1);
    EXPECT_NEAR(uv.x, 1.0f, 1e-6f);
    EXPECT_NEAR(uv.y, 0.25f, 1e-6f);
    EXPECT_NEAR(uv.z, 1.0f, 1e-6f);
}

TEST(GfxMath, LookAtIsTheCameraTransformation)
{
    const glm::vec3 eye(3, 4, 5), target(-2, 1, 0), up(0, 1, 0);
    const glm::mat4 camera = M4::lookAt(eye, target, up);
    // Camera to world: the origin goes to the eye, -z points at the target.
    ExpectNear(camera * glm::vec4(0, 0, 0, 1), glm::vec4(eye, 1));
    // w = 0 keeps the eye position out of the result, so this checks the rotation alone.
    ExpectNear(camera * glm::vec4(0, 0, -1, 0), glm::vec4(glm::normalize(target - eye), 0));
    // Its inverse is the view matrix.
    ExpectNear(glm::inverse(camera), glm::lookAt(eye, target, up));
}

TEST(GfxMath, PerspectiveProjection)
{
    const float near = 1.0f, far = 400000.0f;
    // Positive fov and height: the ordinary projection.
    ExpectNear(M4::perspectiveProjection(Pi / 4, {1280, 720}, near, far),
               glm::perspective(Pi / 4, 1280.0f / 720.0f, near, far), 1e-3f);

    // The camera's own use: negative fov and height keep x and flip y.
    const float fov = -45.0f * 3.1415927f / 180.0f;
    // A negative fov makes the tangent negative, and a negative height makes the aspect negative.
    // In x the two signs cancel, while y keeps the one from the tangent and flips.
    const glm::mat4 flipped = M4::perspectiveProjection(fov, {1280, -720}, near, far);
    const glm::mat4 plain = M4::perspectiveProjection(-fov, {1280, 720}, near, far);
    // The point lies in front of the camera, so w is 10 after projection and the divide does not
    // change any signs.
    const glm::vec4 point(100, 50, -10, 1);
    const glm::vec4 a = Divided(flipped * point), b = Divided(plain * point);
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, -b.y, 1e-5f);
    EXPECT_GT(a.x, 0.0f);
    EXPECT_LT(a.y, 0.0f);

    // An infinite far plane follows the formula's limit.
    const float t = std::tan(fov / 2), aspect = 1280.0f / -720.0f;
    // As far grows, (far + near) / (near - far) tends to -1 and 2 * far * near / (near - far)
    // tends to -2 * near. Putting infinity into those formulas gives NaN, so the projection has to
    // treat it as a case of its own.
    glm::mat4 expected(0.0f);
    expected[0][0] = 1 / t / aspect;
    expected[1][1] = 1 / t;
    expected[2][2] = -1;
    expected[2][3] = -1;
    expected[3][2] = -2 * 0.01f;
    ExpectNear(M4::perspectiveProjection(fov, {1280, -720}, 0.01f, std::numeric_limits<float>::infinity()),
               expected, 1e-5f);
}

TEST(GfxMath, NormalMatrixOfNonUniformScale)
{
    const glm::mat4 m = M4::rotationZ(0.3f) * M4::scaling({2, 4, 8});
    // Normals need the inverse transpose: the product of M * t and inverse-transpose(M) * n equals
    // that of t and n, so a right angle survives. Using m itself would fail here: scaled by 2 and
    // 4, (1, -1) and (1, 1) become (2, -4) and (2, 4), whose product is -12.
    const glm::mat3 n = M4::normalMatrix(m);
    // A surface tangent and its normal stay perpendicular after transformation.
    const glm::vec3 tangent = glm::normalize(glm::vec3(1, -1, 0.5f));
    const glm::vec3 normal = glm::normalize(glm::vec3(1, 1, 0));
    ASSERT_NEAR(glm::dot(tangent, normal), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(glm::vec3(m * glm::vec4(tangent, 0)), n * normal), 0.0f, 1e-5f);
    // Without the rotation it is the reciprocal scale.
    const glm::mat3 scaleOnly = M4::normalMatrix(M4::scaling({2, 4, 8}));
    EXPECT_NEAR(scaleOnly[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(scaleOnly[1][1], 0.25f, 1e-6f);
    EXPECT_NEAR(scaleOnly[2][2], 0.125f, 1e-6f);
}

TEST(GfxMath, NodeSplitsMatricesIntoTranslationRotationScaling)
{
    // The scaling is what the node should report, which need not be the scaling the matrix was
    // built from.
    struct Case {
        const char* name;
        glm::mat4 matrix;
        glm::vec3 scaling;
    };
    const glm::mat4 rotation = M4::rotationY(0.5f) * M4::rotationX(-0.25f);
    const glm::mat4 translation = M4::translation({5, -6, 7});
    // A matrix does not record which axis was mirrored. A mirror in z equals a mirror in x
    // followed by half a turn about y, so the node puts the sign on x in both cases and lets the
    // rotation take up the difference.
    const Case cases[] = {
        {"plain", translation * rotation * M4::scaling({2, 3, 4}), {2, 3, 4}},
        {"mirrored in z", translation * rotation * M4::scaling({2, 3, -4}), {-2, 3, 4}},
        {"mirrored in x", translation * rotation * M4::scaling({-2, 3, 4}), {-2, 3, 4}},
    };
    Gfx::SceneGraph::Scene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& node = scene.addChild();
        node.setTransformation(c.matrix);
        EXPECT_NEAR(node.translation().x, 5.0f, 1e-5f);
        EXPECT_NEAR(node.translation().y, -6.0f, 1e-5f);
        EXPECT_NEAR(node.translation().z, 7.0f, 1e-5f);
        for (int i = 0; i != 3; ++i)
            EXPECT_NEAR(node.scaling()[i], c.scaling[i], 1e-5f) << "axis " << i;
        EXPECT_NEAR(glm::length(node.rotation()), 1.0f, 1e-5f);
        // Putting the three parts together again must give the original matrix, mirrored ones
        // included, even where the split moved the sign to another axis.
        ExpectNear(node.transformation(), c.matrix);
    }

    // Shear is dropped: the rotation stays proper and orthonormal.
    glm::mat4 sheared(1.0f);
    // Column 1 becomes (0.5, 1, 0) and is no longer perpendicular to column 0. No translation,
    // rotation and scale can express that, so the rebuilt matrix is not compared here.
    sheared[1][0] = 0.5f;
    auto& node = scene.addChild();
    node.setTransformation(sheared);
    const glm::mat3 r = glm::mat3_cast(node.rotation());
    // A determinant of 1 rules out a mirror hidden in the rotation, for which it would be -1.
    EXPECT_NEAR(glm::determinant(r), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(r[0], r[1]), 0.0f, 1e-5f);
}

TEST(GfxMath, Range2Di)
{
    // fromSize takes the corner and the extent, so the maximum is 2 + 10 = 12 and 3 + 20 = 23. The
    // constructor takes both corners instead, as the last check shows.
    const CoreMath::Range2Di range = CoreMath::Range2Di::fromSize({2, 3}, {10, 20});
    EXPECT_EQ(range.min, glm::ivec2(2, 3));
    EXPECT_EQ(range.max, glm::ivec2(12, 23));
    EXPECT_EQ(range.size(), glm::ivec2(10, 20));
    EXPECT_EQ(range, CoreMath::Range2Di({2, 3}, {12, 23}));
}
