// A colour with red, green, blue and alpha on the 0 to 255 scale, saved to and loaded from the
// attributes of an XML element.
#pragma once

#include <pugixml.hpp>

namespace zav::CoreMath {

class Colour {
public:
    // The full and the empty component value.
    static constexpr float ValOne = 255.0f;
    static constexpr float ValZero = 0.0f;
    static const Colour White;
    static const Colour Black;

    // Opaque white.
    constexpr Colour() = default;
    constexpr Colour(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Opaque white, then LoadFromData.
    explicit Colour(const pugi::xml_node& node);

    // Reads "r", "g", "b" and "a"; a missing one reads as 0 (so no "a" means transparent).
    // An empty node is a failed check and keeps the values.
    void LoadFromData(const pugi::xml_node& node);
    // Appends "r", "g", "b" and "a" without looking for existing ones.
    void SaveToData(pugi::xml_node node) const;

    // With wrap: the value cut toward zero and reduced to its lowest 8 bits (-1 gives 255, 300
    // gives 44). Without: clamped into 0 to 255. NaN gives 0 either way.
    static float ToByte(float value, bool wrap);

    constexpr bool operator==(const Colour&) const = default;

    float r = ValOne;
    float g = ValOne;
    float b = ValOne;
    float a = ValOne;
};

inline constexpr Colour Colour::White{ValOne, ValOne, ValOne, ValOne};
inline constexpr Colour Colour::Black{ValZero, ValZero, ValZero, ValOne};

}  // namespace zav::CoreMath
