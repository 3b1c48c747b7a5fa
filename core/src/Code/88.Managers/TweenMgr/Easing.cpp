/*
 * Turns linear tween progress into eased progress, and converts colours between RGB channels of 0
 * to 255 and HSL with hue up to 360 and the other two up to 100. Ease picks the curve by method.
 * The HSL constructor brings components into range, so HslToRgb can rely on them and RgbToHsl must
 * settle its hue before building one. The functions depend only on their arguments and keep no
 * state.
 */
#include "Code/88.Managers/TweenMgr/Easing.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

constexpr double kEasingPi = 3.141592653589793;
// The constants belong together: c2 is c1 * 1.525 and c3 is c1 + 1, which makes InBack end at c3 -
// c1 = 1. Changing one alone breaks the end points or the join at the middle.
constexpr double c1 = 1.70158;
constexpr double c2 = 2.5949095;
constexpr double c3 = 2.70158;
constexpr double c4 = 2.0 * kEasingPi / 3.0;
constexpr double c5 = 2.0 * kEasingPi / 4.5;

double OutBounce(double p)
{
    constexpr double n1 = 7.5625;
    constexpr double d1 = 2.75;
    if (p < 1.0 / d1)
        return n1 * p * p;
    if (p < 2.0 / d1) {
        const double q = p - 1.5 / d1;
        return n1 * q * q + 0.75;
    }
    if (p < 2.5 / d1) {
        const double q = p - 2.25 / d1;
        return n1 * q * q + 0.9375;
    }
    const double q = p - 2.625 / d1;
    return n1 * q * q + 0.984375;
}

// Normalised on its own: kept within [0, bound], above it the remainder, below 0 mirrored.
double Normalise(float value, double bound)
{
    const double v = value;
    // With a bound of 360, 360 itself stays, 370 gives 10, -30 gives 30 (not 330) and -370 gives
    // 10.
    if (v >= 0.0 && v <= bound)
        return v;
    if (v > bound)
        return std::fmod(v, bound);
    if (v >= -bound)
        return -v;
    return -std::fmod(v, bound);
}

}  // namespace

// Limits the top only; negative values pass through.
double ClampToOne(double x) { return std::min(x, 1.0); }

// Expects p from 0 to 1 and clamps only in the default case; beyond 1 the circular curves take the
// root of a negative number. Results may leave that range: InBack at 0.5 is about -0.088, and the
// elastic curves overshoot too.
double Ease(double p, TweenMethod method)
{
    switch (method) {
        case TweenMethod::InQuad:
            return p * p;
        case TweenMethod::OutQuad:
            return 1.0 - (1.0 - p) * (1.0 - p);
        case TweenMethod::InOutQuad:
            return p < 0.5 ? 2.0 * p * p : 1.0 - std::pow(2.0 - 2.0 * p, 2.0) / 2.0;
        case TweenMethod::InExpo:
            // The formula alone would start at 2^-10, about 0.001, so the exact start is set by
            // hand; OutExpo does the same for its end.
            return p == 0.0 ? 0.0 : std::pow(2.0, 10.0 * p - 10.0);
        case TweenMethod::OutExpo:
            return p == 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * p);
        case TweenMethod::InOutExpo:
            if (p == 0.0)
                return 0.0;
            if (p == 1.0)
                return 1.0;
            return p < 0.5 ? std::pow(2.0, 20.0 * p - 10.0) / 2.0 : (2.0 - std::pow(2.0, -20.0 * p + 10.0)) / 2.0;
        case TweenMethod::InCirc:
            return 1.0 - std::sqrt(1.0 - p * p);
        case TweenMethod::OutCirc:
            return std::sqrt(1.0 - (p - 1.0) * (p - 1.0));
        case TweenMethod::InOutCirc:
            return p < 0.5 ? (1.0 - std::sqrt(1.0 - std::pow(2.0 * p, 2.0))) / 2.0
                           : (std::sqrt(1.0 - std::pow(2.0 - 2.0 * p, 2.0)) + 1.0) / 2.0;
        case TweenMethod::InBack:
            return c3 * p * p * p - c1 * p * p;
        case TweenMethod::OutBack:
            return 1.0 + c3 * std::pow(p - 1.0, 3.0) + c1 * std::pow(p - 1.0, 2.0);
        case TweenMethod::InOutBack:
            // 7.189819 is 2 * (c2 + 1) and 3.5949095 is c2 + 1, so both halves give 0.5 at the
            // middle. They must change along with c2.
            return p < 0.5 ? std::pow(2.0 * p, 2.0) * (7.189819 * p - c2) / 2.0
                           : (std::pow(2.0 * p - 2.0, 2.0) * (3.5949095 * (2.0 * p - 2.0) + c2) + 2.0) / 2.0;
        case TweenMethod::InElastic:
            // The formula leaves a small remainder at 0, so both ends are returned exactly.
            if (p == 0.0)
                return 0.0;
            if (p == 1.0)
                return 1.0;
            return -std::pow(2.0, 10.0 * p - 10.0) * std::sin((10.0 * p - 10.75) * c4);
        case TweenMethod::OutElastic:
            if (p == 0.0)
                return 0.0;
            if (p == 1.0)
                return 1.0;
            return std::pow(2.0, -10.0 * p) * std::sin((10.0 * p - 0.75) * c4) + 1.0;
        case TweenMethod::InOutElastic: {
            if (p == 0.0)
                return 0.0;
            if (p == 1.0)
                return 1.0;
            const double a = (20.0 * p - 11.125) * c5;
            return p < 0.5 ? -std::pow(2.0, 20.0 * p - 10.0) * std::sin(a) / 2.0
                           : std::pow(2.0, -20.0 * p + 10.0) * std::sin(a) / 2.0 + 1.0;
        }
        case TweenMethod::InBounce:
            return 1.0 - OutBounce(1.0 - p);
        case TweenMethod::OutBounce:
            return OutBounce(p);
        case TweenMethod::InOutBounce:
            // Each half runs a full bounce at double speed and half height: p = 0.25 takes
            // OutBounce(0.5) = 0.765625 and gives 0.1171875.
            return p < 0.5 ? (1.0 - OutBounce(1.0 - 2.0 * p)) / 2.0 : (1.0 + OutBounce(2.0 * p - 1.0)) / 2.0;
        // Any method without a case of its own runs linearly and stops at 1.
        default:
            return ClampToOne(p);
    }
}

HSL::HSL(float hue, float saturation, float lightness)
    : h(Normalise(hue, 360.0)), s(Normalise(saturation, 100.0)), l(Normalise(lightness, 100.0))
{
}

// One channel from the low value p, the high value q and a hue position t in turns: rising over
// the first sixth, q up to a half, falling until two thirds, then p. The callers shift t by at
// most a third, so a single correction by 1 is enough.
double HueToRgb(double p, double q, double t)
{
    if (t < 0.0)
        t += 1.0;
    if (t > 1.0)
        t -= 1.0;
    if (6.0 * t < 1.0)
        return p + (q - p) * 6.0 * t;
    if (2.0 * t < 1.0)
        return q;
    if (3.0 * t < 2.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

CoreMath::Colour HslToRgb(const HSL& hsl)
{
    const double s = hsl.s / 100.0;
    const double l = hsl.l / 100.0;
    // Without saturation there is no hue to apply, and all three channels take the lightness.
    if (s <= 1e-14) {
        const auto v = static_cast<float>(l * 255.0);
        return {v, v, v, CoreMath::Colour::ValOne};
    }
    // Both values are rounded to single precision on purpose of the cast; dropping it could shift
    // the resulting channels slightly. For hue 120, saturation 100, lightness 50, q is 1 and p is
    // 0, giving (0, 255, 0).
    const double q = static_cast<float>(l < 0.5 ? l * (1.0 + s) : l + s - l * s);
    const double p = static_cast<float>(2.0 * l - q);
    const double h = hsl.h / 360.0;
    return {static_cast<float>(HueToRgb(p, q, h + 1.0 / 3.0) * 255.0), static_cast<float>(HueToRgb(p, q, h) * 255.0),
            static_cast<float>(HueToRgb(p, q, h - 1.0 / 3.0) * 255.0), CoreMath::Colour::ValOne};
}

// The inverse of HslToRgb, except that alpha is ignored here and comes back as ValOne there.
HSL RgbToHsl(const CoreMath::Colour& colour)
{
    const double r = colour.r / 255.0;
    const double g = colour.g / 255.0;
    const double b = colour.b / 255.0;
    const double mn = std::min({r, g, b});
    const double mx = std::max({r, g, b});
    const double d = mx - mn;
    const double l = (mx + mn) / 2.0;
    // Greys leave here, as a spread of 0 would be a divisor below.
    if (d == 0.0)
        return HSL(0.0f, 0.0f, static_cast<float>(l * 100.0));

    const double s = l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    // Each value runs from 1/2 for the largest channel to 2/3 for the smallest. For (0, 255, 0)
    // that is 2/3, 1/2 and 2/3, so the green case gives 1/3 + 2/3 - 2/3 = 1/3, a hue of 120.
    const double dr = ((mx - r) / 6.0 + d / 2.0) / d;
    const double dg = ((mx - g) / 6.0 + d / 2.0) / d;
    const double db = ((mx - b) / 6.0 + d / 2.0) / d;
    double hue = 0.0;
    if (r == mx)
        hue = db - dg;
    else if (g == mx)
        hue = 1.0 / 3.0 + dr - db;
    else if (b == mx)
        hue = 2.0 / 3.0 + dg - dr;
    // Magenta (255, 0, 255) gives -1/6 here and becomes 5/6, a hue of 300. Without this step the
    // constructor would mirror -60 to 60, which is yellow.
    if (hue < 0.0)
        hue += 1.0;
    if (hue > 1.0)
        hue -= 1.0;
    return HSL(static_cast<float>(hue * 360.0), static_cast<float>(s * 100.0), static_cast<float>(l * 100.0));
}

}  // namespace zav
