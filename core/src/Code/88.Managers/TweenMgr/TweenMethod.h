// The easing curve of a tween. Scripts and settings write it as "a" followed by its number.
#pragma once

#include <cstdint>
#include <string>

namespace zav {

// Saves store the number. Unnamed values (0, 20, above 22) follow the plain progress curve.
enum class TweenMethod : uint8_t {
    Linear = 1,
    InQuad = 2,
    OutQuad = 3,
    InOutQuad = 4,
    InExpo = 5,
    OutExpo = 6,
    InOutExpo = 7,
    InCirc = 8,
    OutCirc = 9,
    InOutCirc = 10,
    InBack = 11,
    OutBack = 12,
    InOutBack = 13,
    InElastic = 14,
    OutElastic = 15,
    InOutElastic = 16,
    InBounce = 17,
    OutBounce = 18,
    InOutBounce = 19,
    NoApply = 21,
    unknown = 22,
};

// "a" and the stored byte read as a signed number: 3 gives "a3", the byte 255 gives "a-1".
std::wstring to_string(const TweenMethod& value);

}  // namespace zav
