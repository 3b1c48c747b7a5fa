// The property a tween animates. A move on x and y is two tweens, one per axis.
#pragma once

#include <cstdint>

namespace zav {

// Saves store the number: never renumber.
enum class TweenType : uint8_t {
    Colour = 0,
    HSL = 1,
    SpeedX = 2,
    SpeedY = 3,
    SpeedZ = 4,
    AccelerationX = 5,
    AccelerationY = 6,
    AccelerationZ = 7,
    MoveX = 8,
    MoveY = 9,
    MoveZ = 10,
    MoveLayer = 11,
    LocalMoveX = 12,
    LocalMoveY = 13,
    LocalMoveZ = 14,
    TileMoveX = 15,
    TileMoveY = 16,
    RotateX = 17,
    RotateY = 18,
    RotateZ = 19,
    ZoomX = 20,
    ZoomY = 21,
    ZoomZ = 22,
    Volume = 23,
    VarChange = 24,
    Shader = 25,
    DelayedDestroy = 26,
    Jump = 27,
    None = 28,
    // Not a valid type; what a default-made tween holds.
    Undefined = 29,
};

}  // namespace zav
