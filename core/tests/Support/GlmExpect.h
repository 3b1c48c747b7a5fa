// Component-wise comparisons of GL vectors, matrices and read-back pixels, naming the component
// that differs.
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

// A pixel read back from GL, within 2 per channel (rounding of blends and conversions).
inline void ExpectNear(const glm::ivec4& actual, const glm::ivec4& expected)
{
    for (int i = 0; i != 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 2) << "channel " << i << " of (" << actual.r << ", " << actual.g << ", "
                                               << actual.b << ", " << actual.a << ")";
}

}  // namespace zav::Testing
