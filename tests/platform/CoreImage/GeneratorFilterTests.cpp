// Generators: the radial gradient's ramp and extent, constant colours.
#include <gtest/gtest.h>

#include <algorithm>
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

// Only the ramp's columns are worked out per pixel; every pixel must still be what the formula
// gives there, bit for bit, whatever the radii, colours and centre.
TEST(RadialGradient, EveryPixelIsTheFormulasBitForBit) {
    struct Shape {
        double cx, cy, r0, r1;
        CIColor c0, c1;
    };
    const Shape shapes[] = {
        {60.3, 41.7, 30, 31, CIColor(0, 1, 0, 1), CIColor(0, 0, 0, 0)},              // a target disc
        {50, 50, 12.5, 40, CIColor(0.1, 0.2, 0.3, 0.4), CIColor(0.3, 0.7, 0.05, 0.9)},  // soft, opaque outside
        {-10, 95, 70, 71, CIColor(0, 1, 0, 1), CIColor(0, 0, 0, 0)},                // centre outside the picture
        {64, 48, 0, 1, CIColor(0, 1, 0, 1), CIColor(0, 0, 0, 0)},                   // radius 0
        {64, 48, 20, 6, CIColor(1, 0, 0, 1), CIColor(0, 0, 1, 1)},                  // radii the wrong way round
    };
    const PixelRect rect{0, 0, 128, 96};
    for (const Shape& shape : shapes) {
        auto out = outputOf("CIRadialGradient", {{kCIInputCenterKey, CIVector(shape.cx, shape.cy)},
                                                 {"inputRadius0", CINumber(shape.r0)},
                                                 {"inputRadius1", CINumber(shape.r1)},
                                                 {"inputColor0", shape.c0},
                                                 {"inputColor1", shape.c1}});
        const Picture p = render(out->imageByCroppingToRect(toCGRect(rect)), rect);
        const auto c0 = shape.c0.premultiplied(), c1 = shape.c1.premultiplied();
        for (std::int64_t y = rect.y0; y < rect.y1; ++y)
            for (std::int64_t x = rect.x0; x < rect.x1; ++x) {
                const double dx = double(x) + 0.5 - shape.cx, dy = double(y) + 0.5 - shape.cy;
                const auto t = static_cast<float>(
                    std::clamp((std::sqrt(dx * dx + dy * dy) - shape.r0) * (1.0 / (shape.r1 - shape.r0)), 0.0, 1.0));
                const RGBA expected{c0[0] + (c1[0] - c0[0]) * t, c0[1] + (c1[1] - c0[1]) * t,
                                    c0[2] + (c1[2] - c0[2]) * t, c0[3] + (c1[3] - c0[3]) * t};
                ASSERT_EQ(p.at(x, y), expected) << x << "," << y << " radii " << shape.r0 << ", " << shape.r1;
            }
    }
}

TEST(ConstantColorGenerator, IsThePremultipliedColourEverywhere) {
    auto out = outputOf("CIConstantColorGenerator", {{kCIInputColorKey, CIColor(1, 0.5, 0.25, 0.5)}});
    EXPECT_TRUE(CGRectIsInfinite(out->extent()));
    const Picture p = render(out, {-1000000, 5, -999998, 7});
    for (std::int64_t y = 5; y < 7; ++y)
        EXPECT_THAT(p.at(-999999, y), RGBANear(RGBA{0.5f, 0.25f, 0.125f, 0.5f}, 0));
}

}  // namespace
