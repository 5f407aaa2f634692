// Compositing filters against values worked out by hand: premultiplied colours, overlaps, edges
// of extents.
#include <gtest/gtest.h>

#include "CoreImageTestSupport.h"

namespace {

std::shared_ptr<CIImage> patch(const CIColor& color, double x, double y, double w, double h) {
    return CIImage::imageWithColor(color)->imageByCroppingToRect(CGRectMake(x, y, w, h));
}

// S: premultiplied (0.2, 0, 0, 0.5) over [0, 4)²; D: opaque-ish green (0, 0.6, 0, 0.6) over [2, 6)².
struct TwoPatches : ::testing::Test {
    std::shared_ptr<CIImage> source = patch(CIColor(0.4, 0, 0, 0.5), 0, 0, 4, 4);
    std::shared_ptr<CIImage> background = patch(CIColor(0, 1, 0, 0.6), 2, 2, 4, 4);
};

TEST_F(TwoPatches, SourceOverAddsTheBackgroundWeightedByTheSourcesTransparency) {
    auto out = outputOf("CISourceOverCompositing", {{kCIInputImageKey, source}, {kCIInputBackgroundImageKey, background}});
    EXPECT_EQ(out->extent(), CGRectMake(0, 0, 6, 6));
    const Picture p = render(out, {0, 0, 6, 6});
    EXPECT_THAT(p.at(3, 3), RGBANear(RGBA{0.2f, 0.3f, 0, 0.8f}, 1e-6f));
    EXPECT_THAT(p.at(1, 1), RGBANear(RGBA{0.2f, 0, 0, 0.5f}, 1e-6f));
    EXPECT_THAT(p.at(5, 5), RGBANear(RGBA{0, 0.6f, 0, 0.6f}, 1e-6f));
    EXPECT_THAT(p.at(5, 1), RGBANear(RGBA{0, 0, 0, 0}, 0));
}

TEST_F(TwoPatches, SourceInKeepsTheSourceWhereTheBackgroundHasAlpha) {
    auto out = outputOf("CISourceInCompositing", {{kCIInputImageKey, source}, {kCIInputBackgroundImageKey, background}});
    EXPECT_EQ(out->extent(), CGRectMake(2, 2, 2, 2));
    const Picture p = render(out, {0, 0, 6, 6});
    EXPECT_THAT(p.at(3, 3), RGBANear(RGBA{0.12f, 0, 0, 0.3f}, 1e-6f));
    EXPECT_THAT(p.at(1, 1), RGBANear(RGBA{0, 0, 0, 0}, 0));
    EXPECT_THAT(p.at(5, 5), RGBANear(RGBA{0, 0, 0, 0}, 0));
}

TEST(BlendWithMask, MixesByTheMasksGreenComponentOnlyWithinTheMask) {
    auto image = patch(CIColor(1, 0, 0, 1), 0, 0, 8, 8);
    auto background = patch(CIColor(0, 0, 1, 1), 0, 0, 8, 8);
    // Red 1 and alpha 1 must not count: only green does.
    auto mask = patch(CIColor(1, 0.25, 0, 1), 0, 0, 4, 8);
    auto out = outputOf("CIBlendWithMask",
                        {{kCIInputImageKey, image}, {kCIInputBackgroundImageKey, background}, {kCIInputMaskImageKey, mask}});
    const Picture p = render(out, {0, 0, 8, 8});
    EXPECT_THAT(p.at(1, 1), RGBANear(RGBA{0.25f, 0, 0.75f, 1}, 1e-6f));
    EXPECT_THAT(p.at(6, 1), RGBANear(RGBA{0, 0, 1, 1}, 0));
}

TEST(BlendWithMask, ExtentIsTheBackgroundsJoinedWithTheImageWithinTheMask) {
    auto image = patch(CIColor(1, 0, 0, 1), 0, 0, 100, 100);
    auto background = patch(CIColor(0, 0, 1, 1), 0, 0, 10, 10);
    auto mask = patch(CIColor(0, 1, 0, 1), 50, 50, 10, 10);
    auto out = outputOf("CIBlendWithMask",
                        {{kCIInputImageKey, image}, {kCIInputBackgroundImageKey, background}, {kCIInputMaskImageKey, mask}});
    EXPECT_EQ(out->extent(), CGRectMake(0, 0, 60, 60));
    const Picture p = render(out, {0, 0, 60, 60});
    EXPECT_THAT(p.at(55, 55), RGBANear(RGBA{1, 0, 0, 1}, 0));
    EXPECT_THAT(p.at(30, 30), RGBANear(RGBA{0, 0, 0, 0}, 0));
    EXPECT_THAT(p.at(5, 5), RGBANear(RGBA{0, 0, 1, 1}, 0));
}

TEST(BlendWithMask, ABlackMaskSelectsTheBackgroundEverywhere) {
    auto image = patch(CIColor(1, 0, 0, 1), 0, 0, 8, 8);
    auto background = patch(CIColor(0, 0.5, 0, 0.5), 0, 0, 8, 8);
    auto mask = CIImage::imageWithColor(CIColor::blackColor())->imageByCroppingToRect(CGRectMake(0, 0, 8, 8));
    auto out = outputOf("CIBlendWithMask",
                        {{kCIInputImageKey, image}, {kCIInputBackgroundImageKey, background}, {kCIInputMaskImageKey, mask}});
    EXPECT_THAT(render(out, {0, 0, 8, 8}).at(4, 4), RGBANear(RGBA{0, 0.25f, 0, 0.5f}, 0));
}

}  // namespace
