// An integer rectangle given by its two corners, as GL viewports and read-back areas use it.
#pragma once

#include <glm/vec2.hpp>

namespace zav::CoreMath {

struct Range2Di {
    glm::ivec2 min{0, 0};  // inclusive corner
    glm::ivec2 max{0, 0};  // exclusive corner

    Range2Di() = default;
    Range2Di(const glm::ivec2& minCorner, const glm::ivec2& maxCorner) : min(minCorner), max(maxCorner) {}
    static Range2Di fromSize(const glm::ivec2& origin, const glm::ivec2& size)
    {
        return {origin, origin + size};
    }

    glm::ivec2 size() const { return max - min; }
    int sizeX() const { return max.x - min.x; }
    int sizeY() const { return max.y - min.y; }

    friend bool operator==(const Range2Di&, const Range2Di&) = default;
};

}  // namespace zav::CoreMath
