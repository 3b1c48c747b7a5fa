/*
 * Builds the matrices column by column, since each vec4 argument and each first index names a
 * column. The 2D and 3D translations and scalings share two templates that start from the
 * identity; the rotations, the camera and the projections write their elements out directly. No
 * function keeps state, so each result depends on its arguments alone.
 */
#include "Code/90.Utility/Matrix.h"

#include <cmath>
#include <limits>

namespace zav::CoreMath {

namespace {

// The homogeneous N x N matrices of a space of N - 1 dimensions.
template <glm::length_t N>
glm::mat<N, N, float> Translation(const glm::vec<N - 1, float>& offset)
{
    glm::mat<N, N, float> result(1.0f);
    result[N - 1] = glm::vec<N, float>(offset, 1.0f);
    return result;
}

template <glm::length_t N>
glm::mat<N, N, float> Scaling(const glm::vec<N - 1, float>& factors)
{
    glm::mat<N, N, float> result(1.0f);
    // Stops before the last diagonal element, which stays 1 so that the homogeneous coordinate of
    // a point is not scaled.
    for (glm::length_t i = 0; i + 1 < N; ++i)
        result[i][i] = factors[i];
    return result;
}

}  // namespace

namespace Matrix4 {

glm::mat4 translation(const glm::vec3& offset) { return Translation<4>(offset); }

glm::mat4 scaling(const glm::vec3& factors) { return Scaling<4>(factors); }

glm::mat4 rotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, c, s, 0), glm::vec4(0, -s, c, 0),
                     glm::vec4(0, 0, 0, 1));
}

glm::mat4 rotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return glm::mat4(glm::vec4(c, 0, -s, 0), glm::vec4(0, 1, 0, 0), glm::vec4(s, 0, c, 0),
                     glm::vec4(0, 0, 0, 1));
}

glm::mat4 rotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return glm::mat4(glm::vec4(c, s, 0, 0), glm::vec4(-s, c, 0, 0), glm::vec4(0, 0, 1, 0),
                     glm::vec4(0, 0, 0, 1));
}

glm::mat4 lookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up)
{
    // The camera looks down its own -z axis.
    const glm::vec3 backward = glm::normalize(eye - target);
    // up need not be perpendicular to the view direction, but must not be parallel to it: the
    // cross product would be zero and could not be normalized.
    const glm::vec3 right = glm::normalize(glm::cross(up, backward));
    const glm::vec3 realUp = glm::cross(backward, right);
    return glm::mat4(glm::vec4(right, 0), glm::vec4(realUp, 0), glm::vec4(backward, 0),
                     glm::vec4(eye, 1));
}

glm::mat4 orthographicProjection(const glm::vec2& size, float near, float far)
{
    glm::mat4 result(0.0f);
    result[0][0] = 2.0f / size.x;
    result[1][1] = 2.0f / size.y;
    // With near 1 and far 3 this is -1 and the offset below is -2, so z = -1 lands on -1 and z =
    // -3 on 1.
    result[2][2] = 2.0f / (near - far);
    result[3][2] = (near + far) / (near - far);
    result[3][3] = 1.0f;
    return result;
}

glm::mat4 perspectiveProjection(float fov, const glm::vec2& size, float near, float far)
{
    const float t = std::tan(fov * 0.5f);
    const float aspect = size.x / size.y;
    glm::mat4 result(0.0f);
    result[0][0] = 1.0f / t / aspect;
    result[1][1] = 1.0f / t;
    result[2][3] = -1.0f;
    // The general formula would divide infinity by infinity and give NaN, so the limits are
    // written directly.
    if (far == std::numeric_limits<float>::infinity()) {
        result[2][2] = -1.0f;
        result[3][2] = -2.0f * near;
    } else {
        result[2][2] = (near + far) / (near - far);
        result[3][2] = 2.0f * near * far / (near - far);
    }
    return result;
}

glm::mat3 normalMatrix(const glm::mat4& transformation)
{
    // Scaling x by 2 scales a normal's x by 0.5, which keeps it perpendicular to the surface. The
    // 3x3 part must be invertible, and results may need normalizing.
    return glm::transpose(glm::inverse(glm::mat3(transformation)));
}

}  // namespace Matrix4

namespace Matrix3 {

glm::mat3 translation(const glm::vec2& offset) { return Translation<3>(offset); }

glm::mat3 scaling(const glm::vec2& factors) { return Scaling<3>(factors); }

}  // namespace Matrix3

}  // namespace zav::CoreMath
