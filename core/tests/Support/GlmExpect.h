// Component-wise comparisons of GL vectors and matrices, naming the component that differs.
#pragma once

#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace zav::Testing {

inline void ExpectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i != 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

inline void ExpectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-4f)
{
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "column " << c << " row " << r;
}

}  // namespace zav::Testing
