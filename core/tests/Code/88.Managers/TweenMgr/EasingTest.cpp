// Easing curves and the HSL colour form.
#include "Code/88.Managers/TweenMgr/Easing.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

// InBack dips below zero, so a tweened value may leave the range between its ends. InOutQuad is
// checked once in each half: 2 * 0.25 * 0.25 = 0.125, and its mirror image 1 - 0.125 = 0.875.
TEST(EasingTest, CurvesAtTheirTellingPoints)
{
    struct Case {
        TweenMethod method;
        double p;
        double expected;
    };
    // Half way, the bounce is on the arc centred at 6/11: 7.5625 * 0.04545² + 0.75 = 0.765625.
    // InBounce is the mirror image, 0.234375, and InOutBounce at 0.25 is half of that.
    const double outBounceHalf = 7.5625 * (0.5 - 0.5454545454545454) * (0.5 - 0.5454545454545454) + 0.75;
    for (const Case c : {Case{TweenMethod::InBack, 0.5, -0.0876975}, Case{TweenMethod::OutBounce, 0.5, outBounceHalf},
                         Case{TweenMethod::InQuad, 0.5, 0.25}, Case{TweenMethod::OutQuad, 0.5, 0.75},
                         Case{TweenMethod::InOutQuad, 0.25, 0.125}, Case{TweenMethod::InOutQuad, 0.75, 0.875},
                         Case{TweenMethod::InBounce, 0.5, 1.0 - outBounceHalf},
                         Case{TweenMethod::InOutBounce, 0.25, (1.0 - outBounceHalf) / 2.0}}) {
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " at " << c.p);
        EXPECT_NEAR(Ease(c.p, c.method), c.expected, 1e-9);
    }
    EXPECT_NEAR(Ease(0.5, TweenMethod::OutBounce), 0.765625, 1e-9);
}

// Compared without tolerance, since a tween has to start and land on its exact values. A bare
// power such as 2^-10 would leave about 0.001 at the start of InExpo, so that end needs its own
// treatment.
TEST(EasingTest, ExponentialAndElasticCurvesAreExactAtTheEnds)
{
    EXPECT_EQ(Ease(0.0, TweenMethod::InExpo), 0.0);
    EXPECT_EQ(Ease(1.0, TweenMethod::OutExpo), 1.0);
    for (const TweenMethod method :
         {TweenMethod::InOutExpo, TweenMethod::InElastic, TweenMethod::OutElastic, TweenMethod::InOutElastic}) {
        SCOPED_TRACE(static_cast<int>(method));
        EXPECT_EQ(Ease(0.0, method), 0.0);
        EXPECT_EQ(Ease(1.0, method), 1.0);
    }
}

// Numbers that stand for no curve are cast on purpose: they must behave as linear and not fail.
// Progress beyond the end, such as 1.7, gives 1.0.
TEST(EasingTest, LinearAndUnnamedMethodsGiveTheProgressCappedAtOne)
{
    for (const int method : {0, 1, 20, 21, 22, 44}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(Ease(0.3, static_cast<TweenMethod>(method)), 0.3);
        EXPECT_EQ(Ease(1.7, static_cast<TweenMethod>(method)), 1.0);
    }
}

// The sign is dropped and a value above the limit is reduced by its remainder: -390 becomes 390
// and then 30, a saturation of 150 becomes 50. The limit itself stays, so 360 is kept while 720
// becomes 0.
TEST(EasingTest, HslValuesAreBroughtIntoTheirRanges)
{
    struct Case {
        float h, s, l;
        double eh, es, el;
    };
    for (const Case c : {Case{370, 150, -20, 10, 50, 20}, Case{-360, 0, 0, 360, 0, 0}, Case{360, 100, 100, 360, 100, 100},
                         Case{720, 50, 50, 0, 50, 50}, Case{-30, 50, 50, 30, 50, 50}, Case{-390, 50, 50, 30, 50, 50}}) {
        SCOPED_TRACE(testing::Message() << c.h << ", " << c.s << ", " << c.l);
        const HSL hsl(c.h, c.s, c.l);
        EXPECT_DOUBLE_EQ(hsl.h, c.eh);
        EXPECT_DOUBLE_EQ(hsl.s, c.es);
        EXPECT_DOUBLE_EQ(hsl.l, c.el);
    }
}

TEST(EasingTest, HslAndRgbConvertBothWays)
{
    struct ToRgb {
        HSL hsl;
        CoreMath::Colour rgb;
    };
    // Without saturation the hue of 77 has no effect, and the grey keeps its fraction of 127.5.
    // The conversion carries no alpha and gives 255.
    for (const ToRgb c : {ToRgb{HSL(0, 100, 50), {255, 0, 0, 255}}, ToRgb{HSL(120, 100, 50), {0, 255, 0, 255}},
                          ToRgb{HSL(240, 100, 50), {0, 0, 255, 255}}, ToRgb{HSL(77, 0, 50), {127.5f, 127.5f, 127.5f, 255}}}) {
        SCOPED_TRACE(testing::Message() << c.hsl.h << ", " << c.hsl.s << ", " << c.hsl.l);
        const CoreMath::Colour rgb = HslToRgb(c.hsl);
        EXPECT_NEAR(rgb.r, c.rgb.r, 1e-3);
        EXPECT_NEAR(rgb.g, c.rgb.g, 1e-3);
        EXPECT_NEAR(rgb.b, c.rgb.b, 1e-3);
        EXPECT_EQ(rgb.a, 255.0f);
    }

    struct ToHsl {
        CoreMath::Colour rgb;
        double h, s, l;
    };
    // The alpha of 17 must not influence the result. White and black have no hue, so hue and
    // saturation are 0 there.
    for (const ToHsl c : {ToHsl{{255, 0, 0, 17}, 0, 100, 50}, ToHsl{{0, 0, 255, 255}, 240, 100, 50},
                          ToHsl{{255, 255, 255, 255}, 0, 0, 100}, ToHsl{{0, 0, 0, 255}, 0, 0, 0},
                          ToHsl{{0, 255, 0, 255}, 120, 100, 50}}) {
        SCOPED_TRACE(testing::Message() << c.rgb.r << ", " << c.rgb.g << ", " << c.rgb.b);
        const HSL hsl = RgbToHsl(c.rgb);
        EXPECT_NEAR(hsl.h, c.h, 1e-4);
        EXPECT_NEAR(hsl.s, c.s, 1e-4);
        EXPECT_NEAR(hsl.l, c.l, 1e-4);
    }
}

}  // namespace
}  // namespace zav
