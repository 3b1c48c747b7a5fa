// Two- and three-component vectors: positions, sizes and per-axis switches that are copied by value
// and saved to and loaded from the attributes of an XML element.
#pragma once

#include <pugixml.hpp>

namespace zav::CoreMath {

template <typename T>
class Vector2 {
public:
    constexpr Vector2() = default;
    constexpr Vector2(T x, T y) : _x(x), _y(y) {}
    // Zeros, then LoadFromData.
    explicit Vector2(const pugi::xml_node& node);

    constexpr T x() const { return _x; }
    constexpr T y() const { return _y; }
    constexpr T& x() { return _x; }
    constexpr T& y() { return _y; }

    // Reads "x" and "y"; an empty node is a failed check and keeps the values.
    void LoadFromData(const pugi::xml_node& node);
    // Appends "x" and "y" without looking for existing ones.
    void SaveToData(pugi::xml_node node) const;

    constexpr bool operator==(const Vector2&) const = default;

private:
    T _x{};
    T _y{};
};

template <typename T>
class Vector3 {
public:
    constexpr Vector3() = default;
    constexpr Vector3(T x, T y, T z) : _x(x), _y(y), _z(z) {}
    // Zeros, then LoadFromData.
    explicit Vector3(const pugi::xml_node& node);

    constexpr T x() const { return _x; }
    constexpr T y() const { return _y; }
    constexpr T z() const { return _z; }
    constexpr T& x() { return _x; }
    constexpr T& y() { return _y; }
    constexpr T& z() { return _z; }

    // Reads "x", "y" and "z"; an empty node is a failed check and keeps the values.
    void LoadFromData(const pugi::xml_node& node);
    // Appends "x", "y" and "z" without looking for existing ones.
    void SaveToData(pugi::xml_node node) const;

    constexpr bool operator==(const Vector3&) const = default;

private:
    T _x{};
    T _y{};
    T _z{};
};

extern template class Vector2<int>;
extern template class Vector2<float>;
extern template class Vector3<int>;
extern template class Vector3<float>;
extern template class Vector3<bool>;

using Vector2i = Vector2<int>;
using Vector2f = Vector2<float>;
using Vector3i = Vector3<int>;
using Vector3f = Vector3<float>;
// Per-axis switches, such as the camera's follow flags for x, y and rotation.
using Vector3b = Vector3<bool>;

}  // namespace zav::CoreMath
