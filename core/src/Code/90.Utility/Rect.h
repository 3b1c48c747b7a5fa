// An axis-aligned rectangle (left, top, width, height); width and height may be negative.
#pragma once

#include <algorithm>
#include <optional>
#include <type_traits>

#include "Code/90.Utility/Vector.h"

namespace zav::CoreMath {

template <typename T>
struct Rect {
    constexpr Rect() = default;
    constexpr Rect(T left, T top, T width, T height) : x(left), y(top), w(width), h(height) {}

    constexpr T left() const { return x; }
    constexpr T top() const { return y; }
    constexpr T width() const { return w; }
    constexpr T height() const { return h; }
    constexpr T right() const { return static_cast<T>(Wide(x) + w); }
    constexpr T bottom() const { return static_cast<T>(Wide(y) + h); }

    // Left and top edges belong to the rectangle, right and bottom ones do not; a negative size
    // spans the other way.
    constexpr bool contains(T pointX, T pointY) const
    {
        return Within(pointX, x, Wide(x) + w) && Within(pointY, y, Wide(y) + h);
    }
    constexpr bool contains(const Vector2<T>& point) const { return contains(point.x(), point.y()); }

    // Closed bounds: sharing an edge or a corner counts. Negative sizes are taken as they are.
    constexpr bool intersects(const Rect& other) const
    {
        return !(WideRight() < other.x || other.WideRight() < x || other.WideBottom() < y ||
                 WideBottom() < other.y);
    }

    // The width and height of the overlap (0 when only touching); empty when apart.
    constexpr std::optional<Vector2<T>> intersection(const Rect& other) const
    {
        const Wide width = std::min(WideRight(), other.WideRight()) - std::max(Wide(x), Wide(other.x));
        const Wide height = std::min(WideBottom(), other.WideBottom()) - std::max(Wide(y), Wide(other.y));
        if (width >= 0 && height >= 0)
            return Vector2<T>(static_cast<T>(width), static_cast<T>(height));
        return std::nullopt;
    }

    constexpr bool operator==(const Rect&) const = default;

    T x{};
    T y{};
    T w{};
    T h{};

private:
    // Integer edges are computed in 64 bits so that x + w cannot overflow.
    using Wide = std::conditional_t<std::is_integral_v<T>, long long, T>;

    constexpr Wide WideRight() const { return Wide(x) + w; }
    constexpr Wide WideBottom() const { return Wide(y) + h; }
    static constexpr bool Within(T point, Wide start, Wide end)
    {
        return std::min(start, end) <= point && point < std::max(start, end);
    }
};

}  // namespace zav::CoreMath
