// Easing curves that shape a tween's progress, and the hue-saturation-lightness colour form the HSL
// tweens run in. Pure functions, in double precision unless a rounding to float is named.
#pragma once

#include "Code/88.Managers/TweenMgr/TweenMethod.h"
#include "Code/90.Utility/Colour.h"

namespace zav {

// The progress x (below 1) through the method's curve; Linear and the unnamed methods give x capped
// at 1.
double Ease(double x, TweenMethod method);
// The smaller of x and 1.
double ClampToOne(double x);

// Hue in degrees within [0, 360], saturation and lightness in percent within [0, 100].
struct HSL {
    double h = 0.0;
    double s = 0.0;
    double l = 0.0;

    HSL() = default;
    // Each value is brought into its range on its own: above it, the remainder; below 0 mirrored.
    HSL(float hue, float saturation, float lightness);
};

// Alpha 255.
CoreMath::Colour HslToRgb(const HSL& hsl);
// One channel on the 0 to 1 scale.
double HueToRgb(double p, double q, double t);
// Alpha takes no part.
HSL RgbToHsl(const CoreMath::Colour& colour);

}  // namespace zav
