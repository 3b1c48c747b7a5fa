// Named constructors for the GLM matrices the renderer works with. GLM keeps its defaults:
// column-major storage, column vectors, right-handed coordinates and clip depth from -1 to 1.
#pragma once

#include <glm/glm.hpp>

static_assert(GLM_CONFIG_CLIP_CONTROL == GLM_CLIP_CONTROL_RH_NO,
              "the engine's matrices assume right-handed coordinates and clip depth -1 to 1");

namespace zav::CoreMath {

// 4x4 transformations and projections. Angles are in radians.
namespace Matrix4 {

glm::mat4 translation(const glm::vec3& offset);
glm::mat4 scaling(const glm::vec3& factors);
// Right-handed rotations about one axis: rotationZ(a) maps x to (cos a, sin a, 0).
glm::mat4 rotationX(float angle);
glm::mat4 rotationY(float angle);
glm::mat4 rotationZ(float angle);

// The transformation of a camera at eye looking at target: camera space to world space. Its
// inverse is the view matrix (what glm::lookAt returns).
glm::mat4 lookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up);

// diag(2/w, 2/h, 2/(near - far)) with z translation (near + far)/(near - far). A negative height
// flips y, so pixel space with y growing downwards maps upright.
glm::mat4 orthographicProjection(const glm::vec2& size, float near, float far);

// With t = tan(fov/2) and aspect = w/h: (0,0) = 1/t/aspect, (1,1) = 1/t,
// (2,2) = (near + far)/(near - far), column 2 row 3 = -1, column 3 row 2 = 2 near far/(near - far);
// a far plane at +infinity gives (2,2) = -1 and column 3 row 2 = -2 near. A negative fov together
// with a negative height keeps x and flips y.
glm::mat4 perspectiveProjection(float fov, const glm::vec2& size, float near, float far);

// The inverse transpose of the upper-left 3x3 part, for transforming normals.
glm::mat3 normalMatrix(const glm::mat4& transformation);

}  // namespace Matrix4

// 3x3 transformations of 2D points (u, v, 1), used as texture matrices.
namespace Matrix3 {

glm::mat3 translation(const glm::vec2& offset);
glm::mat3 scaling(const glm::vec2& factors);

}  // namespace Matrix3

}  // namespace zav::CoreMath
