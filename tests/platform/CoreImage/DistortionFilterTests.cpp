// Pixellate and bump distortion on a picture whose pixels hold their own coordinates, so that
// where a pixel sampled from can be read off its value (bilinear sampling of a linear ramp is
// exact).
#include <gtest/gtest.h>

#include <cmath>

#include "CoreImageTestSupport.h"

namespace {

constexpr float kRamp = 256.0f;

// Pixel (x, y) holds ((x + 0.5) / 256, (y + 0.5) / 256, 0, 1): its centre's coordinates.
Picture coordinates(std::int64_t size) {
    return makePicture({0, 0, size, size}, [](std::int64_t x, std::int64_t y) {
        return RGBA{(float(x) + 0.5f) / kRamp, (float(y) + 0.5f) / kRamp, 0, 1};
    });
}

RGBA sampledAt(double x, double y) { return {float(x / kRamp), float(y / kRamp), 0, 1}; }

std::shared_ptr<CIImage> pixellated(const std::shared_ptr<CIImage>& image, const CIDictionary& more) {
    CIDictionary inputs = more;
    inputs[kCIInputImageKey] = image;
    return outputOf("CIPixellate", inputs);
}

TEST(Pixellate, EveryPixelTakesThePixelUnderItsCellsCentre) {
    // Default centre (150, 150) and scale 8: cells centred at 6, 14, 22 … span [2, 10), [10, 18) ….
    auto out = pixellated(imageOf(coordinates(64)), {});
    const Picture p = render(out, {-4, -4, 68, 68});
    EXPECT_THAT(p.at(2, 2), RGBANear(sampledAt(6.5, 6.5), 0));
    EXPECT_THAT(p.at(9, 9), RGBANear(sampledAt(6.5, 6.5), 0));
    EXPECT_THAT(p.at(10, 2), RGBANear(sampledAt(14.5, 6.5), 0));
    EXPECT_THAT(p.at(63, 63), RGBANear(sampledAt(62.5, 62.5), 0));
    // Cell [−6, 2) samples pixel −2, outside the input: clear.
    EXPECT_THAT(p.at(1, 5), RGBANear(RGBA{0, 0, 0, 0}, 0));
}

TEST(Pixellate, HonoursCentreAndScaleAndGrowsTheExtentByHalfACell) {
    auto out = pixellated(imageOf(coordinates(64)), {{kCIInputCenterKey, CIVector(0, 0)}, {kCIInputScaleKey, CINumber(5)}});
    EXPECT_EQ(out->extent(), CGRectMake(-2, -2, 68, 68));
    const Picture p = render(out, {0, 0, 64, 64});
    EXPECT_THAT(p.at(1, 1), RGBANear(sampledAt(0.5, 0.5), 0));   // cell [−2.5, 2.5)
    EXPECT_THAT(p.at(2, 6), RGBANear(sampledAt(5.5, 5.5), 0));   // cell [2.5, 7.5)
    EXPECT_THAT(p.at(8, 11), RGBANear(sampledAt(10.5, 10.5), 0));
    // Pixel 12's centre lies on the cell boundary 12.5: it belongs to the cell above.
    EXPECT_THAT(p.at(8, 12), RGBANear(sampledAt(10.5, 15.5), 0));
}

struct Bump : ::testing::TestWithParam<double> {};

TEST_P(Bump, SamplesAlongTheRadiusByTheSmoothstepFactorAndLeavesTheRestAlone) {
    const double scale = GetParam();
    const CGPoint c{64, 60};
    const double radius = 30;
    auto out = outputOf("CIBumpDistortion", {{kCIInputImageKey, imageOf(coordinates(128))},
                                             {kCIInputCenterKey, CIVector(c.x, c.y)},
                                             {kCIInputRadiusKey, CINumber(radius)},
                                             {kCIInputScaleKey, CINumber(scale)}});
    const Picture p = render(out, {0, 0, 128, 128});
    for (auto [x, y] : {std::pair{64, 60}, {70, 64}, {50, 45}, {80, 80}, {64, 89}, {100, 60}, {5, 5}}) {
        const double px = x + 0.5, py = y + 0.5;
        const double d = std::hypot(px - c.x, py - c.y);
        const double t = std::clamp(1 - d / radius, 0.0, 1.0);
        const double f = d >= radius ? 1 : 1 - scale * t * t * (3 - 2 * t);
        EXPECT_THAT(p.at(x, y), RGBANear(sampledAt(c.x + (px - c.x) * f, c.y + (py - c.y) * f), 2e-6f))
            << x << "," << y << " scale " << scale;
    }
}

INSTANTIATE_TEST_SUITE_P(BulgeAndPinch, Bump, ::testing::Values(0.5, 1.0, -0.5, -2.0));

TEST(BumpDistortion, ExtentJoinsTheLensSquareAndTinyLensesReturnTheInput) {
    auto image = imageOf(coordinates(128));
    auto bump = [&](double radius, double scale) {
        return outputOf("CIBumpDistortion", {{kCIInputImageKey, image},
                                             {kCIInputCenterKey, CIVector(120, 64)},
                                             {kCIInputRadiusKey, CINumber(radius)},
                                             {kCIInputScaleKey, CINumber(scale)}});
    };
    EXPECT_EQ(bump(30, 0.5)->extent(), CGRectMake(0, 0, 150, 128));
    EXPECT_EQ(bump(0.0005, 0.5), image);
    EXPECT_EQ(bump(30, 0.0005), image);
    EXPECT_EQ(bump(30, -0.0005), image);
}

}  // namespace
