// Generators: the radial gradient's ramp and extent, constant colours.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreImageTestSupport.h"

namespace {

std::shared_ptr<CIImage> gradient(double r0, double r1, const CIColor& c0, const CIColor& c1) {
    return outputOf("CIRadialGradient", {{kCIInputCenterKey, CIVector(20, 20)},
                                         {"inputRadius0", CINumber(r0)},
                                         {"inputRadius1", CINumber(r1)},
                                         {"inputColor0", c0},
                                         {"inputColor1", c1}});
}

TEST(RadialGradient, IsColour0InsideRadius0Colour1BeyondRadius1AndLinearBetween) {
    auto out = gradient(5, 9, CIColor(0, 1, 0, 1), CIColor(0, 0, 0, 0));
    const Picture p = render(out, {0, 0, 40, 40});
    EXPECT_THAT(p.at(20, 20), RGBANear(RGBA{0, 1, 0, 1}, 0));
    // Pixel (26, 20): centre (26.5, 20.5), distance hypot(6.5, 0.5) from (20, 20).
    const float t = float((std::hypot(6.5, 0.5) - 5) / 4);
    EXPECT_THAT(p.at(26, 20), RGBANear(RGBA{0, 1 - t, 0, 1 - t}, 1e-6f));
    EXPECT_THAT(p.at(30, 20), RGBANear(RGBA{0, 0, 0, 0}, 0));
    EXPECT_THAT(p.at(13, 27), RGBANear(RGBA{0, 0, 0, 0}, 0));  // distance 9.9
}

TEST(RadialGradient, ExtentIsTheOuterSquareWhenColour1IsClearElseInfinite) {
    EXPECT_EQ(gradient(5, 9, CIColor(0, 1, 0, 1), CIColor(0, 0, 0, 0))->extent(), CGRectMake(11, 11, 18, 18));
    auto opaque = gradient(5, 9, CIColor(0, 1, 0, 1), CIColor(0, 0, 1, 1));
    EXPECT_TRUE(CGRectIsInfinite(opaque->extent()));
    EXPECT_THAT(render(opaque, {1000, -500, 1001, -499}).at(1000, -500), RGBANear(RGBA{0, 0, 1, 1}, 0));
    // An inverted ramp with a clear colour1 is colour0 far away, so it cannot be bounded.
    EXPECT_TRUE(CGRectIsInfinite(gradient(9, 5, CIColor(0, 1, 0, 1), CIColor(0, 0, 0, 0))->extent()));
}

TEST(RadialGradient, PremultipliesItsColoursAndSurvivesEqualRadii) {
    const Picture half = render(gradient(5, 9, CIColor(1, 0.5, 0, 0.5), CIColor(0, 0, 0, 0)), {20, 20, 21, 21});
    EXPECT_THAT(half.at(20, 20), RGBANear(RGBA{0.5f, 0.25f, 0, 0.5f}, 1e-7f));

    const Picture hard = render(gradient(5, 5, CIColor(0, 1, 0, 1), CIColor(0, 0, 0, 0)), {0, 0, 40, 40});
    EXPECT_THAT(hard.at(20, 23), RGBANear(RGBA{0, 1, 0, 1}, 0));  // distance 3.5
    EXPECT_THAT(hard.at(20, 25), RGBANear(RGBA{0, 0, 0, 0}, 0));  // distance 5.5
}

TEST(RadialGradient, RadiusZeroRampsToClearWithinOnePixel) {
    const Picture p = render(gradient(0, 1, CIColor(0, 1, 0, 1), CIColor(0, 0, 0, 0)), {18, 18, 22, 22});
    EXPECT_THAT(p.at(20, 20), RGBANear(RGBA{0, 1 - float(std::hypot(0.5, 0.5)), 0, 1 - float(std::hypot(0.5, 0.5))}, 1e-6f));
    EXPECT_THAT(p.at(21, 20), RGBANear(RGBA{0, 0, 0, 0}, 0));
}

TEST(ConstantColorGenerator, IsThePremultipliedColourEverywhere) {
    auto out = outputOf("CIConstantColorGenerator", {{kCIInputColorKey, CIColor(1, 0.5, 0.25, 0.5)}});
    EXPECT_TRUE(CGRectIsInfinite(out->extent()));
    const Picture p = render(out, {-1000000, 5, -999998, 7});
    for (std::int64_t y = 5; y < 7; ++y)
        EXPECT_THAT(p.at(-999999, y), RGBANear(RGBA{0.5f, 0.25f, 0.125f, 0.5f}, 0));
}

}  // namespace
