// The blur against a true Gaussian computed here in double precision: the separable taps for
// small σ, the three-box approximation for large σ, and its extent and edges.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreImageTestSupport.h"

namespace {

std::shared_ptr<CIImage> blurred(const std::shared_ptr<CIImage>& image, double sigma) {
    return outputOf("CIGaussianBlur", {{kCIInputImageKey, image}, {kCIInputRadiusKey, CINumber(sigma)}});
}

// A white half-plane x < 0 over a tall strip, clear elsewhere.
std::shared_ptr<CIImage> edge() {
    return CIImage::imageWithColor(CIColor(1, 1, 1, 1))->imageByCroppingToRect(CGRectMake(-2000, -2000, 2000, 4000));
}

// Response of a sampled Gaussian of σ to that edge at pixel x.
double trueEdgeResponse(std::int64_t x, double sigma) {
    double inside = 0, all = 0;
    for (std::int64_t i = x - std::int64_t(10 * sigma) - 1; i <= x + std::int64_t(10 * sigma) + 1; ++i) {
        const double w = std::exp(-double((x - i) * (x - i)) / (2 * sigma * sigma));
        all += w;
        if (i < 0) inside += w;
    }
    return inside / all;
}

TEST(GaussianBlur, FollowsATrueGaussianAcrossAnEdge) {
    // Taps below σ = 3 (truncated at 3σ), boxes above (Kovesi: under 1 % step error).
    for (const auto& [sigma, tolerance] : {std::pair{0.5, 0.003}, {1.0, 0.003}, {2.5, 0.003}, {3.0, 0.012},
                                          {7.5, 0.012}, {20.0, 0.012}, {45.0, 0.012}}) {
        const std::int64_t span = std::int64_t(4 * sigma) + 2;
        const Picture p = render(blurred(edge(), sigma), {-span, 0, span, 1});
        for (std::int64_t x = -span; x < span; ++x)
            ASSERT_NEAR(p.at(x, 0)[1], trueEdgeResponse(x, sigma), tolerance) << "σ " << sigma << " x " << x;
    }
}

TEST(GaussianBlur, KeepsTheMassOfAnImpulseAndItsPeak) {
    auto dot = CIImage::imageWithColor(CIColor(1, 1, 1, 1))->imageByCroppingToRect(CGRectMake(0, 0, 1, 1));
    for (double sigma : {1.5, 5.0, 20.0}) {
        auto out = blurred(dot, sigma);
        const PixelRect all = pixelCover(out->extent());
        const Picture p = render(out, all);
        double mass = 0;
        for (std::int64_t y = all.y0; y < all.y1; ++y)
            for (std::int64_t x = all.x0; x < all.x1; ++x) mass += p.at(x, y)[3];
        EXPECT_NEAR(mass, 1.0, 2e-4) << sigma;
        // The boxes' peak is about 5 % low along each axis.
        EXPECT_NEAR(p.at(0, 0)[3] * 2 * M_PI * sigma * sigma, 1.0, 0.11) << sigma;
    }
}

TEST(GaussianBlur, ExtentGrowsByAboutThreeSigmaAndEdgesFadeTowardClear) {
    auto square = CIImage::imageWithColor(CIColor(1, 1, 1, 1))->imageByCroppingToRect(CGRectMake(0, 0, 200, 200));
    auto out = blurred(square, 10);
    const CGRect e = out->extent();
    EXPECT_NEAR(CGRectGetMinX(e), -30, 3);
    EXPECT_NEAR(CGRectGetMaxY(e), 230, 3);
    EXPECT_EQ(CGRectGetWidth(e), CGRectGetHeight(e));
    const Picture p = render(out, {-40, -40, 100, 100});
    EXPECT_NEAR(p.at(0, 50)[3], 1 - trueEdgeResponse(0, 10), 0.012);  // straight edge: about half
    EXPECT_NEAR(p.at(0, 0)[3], p.at(0, 50)[3] * p.at(0, 50)[3], 0.01);  // corner: half of half
    EXPECT_THAT(p.at(100 - 1, 100 - 1), RGBANear(RGBA{1, 1, 1, 1}, 1e-5f));
    EXPECT_THAT(p.at(-35, 50), RGBANear(RGBA{0, 0, 0, 0}, 0));
}

TEST(GaussianBlur, BelowPoint16ReturnsTheInputItself) {
    auto image = CIImage::imageWithColor(CIColor(1, 0, 0, 1));
    EXPECT_EQ(blurred(image, 0.1), image);
    EXPECT_EQ(blurred(image, 0), image);
    EXPECT_EQ(blurred(image, -5), image);
    EXPECT_NE(blurred(image, 0.2), image);
}

}  // namespace
