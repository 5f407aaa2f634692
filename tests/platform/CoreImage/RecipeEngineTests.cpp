// The recipe engine: a frame rendered whole equals the same frame rendered as stitched tiles,
// bit for bit, whatever the tile size; crops, transforms and extents.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "CoreImage/engine/RecipeRenderer.h"
#include "CoreImageTestSupport.h"

namespace {

std::shared_ptr<CIImage> disc(double x, double y, double r) {
    return outputOf("CIRadialGradient", {{kCIInputCenterKey, CIVector(x, y)},
                                         {"inputRadius0", CINumber(r)},
                                         {"inputRadius1", CINumber(r + 1)},
                                         {"inputColor0", CIColor(0, 1, 0, 1)},
                                         {"inputColor1", CIColor(0, 0, 0, 0)}});
}

std::shared_ptr<CIImage> over(const std::shared_ptr<CIImage>& top, const std::shared_ptr<CIImage>& bottom) {
    return outputOf("CISourceOverCompositing", {{kCIInputImageKey, top}, {kCIInputBackgroundImageKey, bottom}});
}

std::shared_ptr<CIImage> blend(const std::shared_ptr<CIImage>& image, const std::shared_ptr<CIImage>& background,
                               const std::shared_ptr<CIImage>& mask) {
    return outputOf("CIBlendWithMask",
                    {{kCIInputImageKey, image}, {kCIInputBackgroundImageKey, background}, {kCIInputMaskImageKey, mask}});
}

// Every filter in one recipe over a noisy 160 × 120 frame.
std::shared_ptr<CIImage> everything() {
    auto frame = imageOf(makePicture({0, 0, 160, 120}, [](std::int64_t x, std::int64_t y) {
        const auto h = std::uint32_t(x * 73856093u ^ y * 19349663u);
        const float a = float(h % 251) / 250.0f;
        return RGBA{a * float(h % 7) / 6.0f, a * float(h % 11) / 10.0f, a * float(h % 13) / 12.0f, a};
    }));
    const CGRect extent = frame->extent();
    auto mask = over(disc(150, 10, 25)->imageByCroppingToRect(extent), disc(40, 60, 30)->imageByCroppingToRect(extent));
    auto feathered = outputOf("CIGaussianBlur", {{kCIInputImageKey, mask}, {kCIInputRadiusKey, CINumber(20)}});
    auto blurred = outputOf("CIGaussianBlur", {{kCIInputImageKey, frame}, {kCIInputRadiusKey, CINumber(2)}});
    auto mosaic = outputOf("CIPixellate", {{kCIInputImageKey, blurred}, {kCIInputScaleKey, CINumber(9)}});
    auto bumped = outputOf("CIBumpDistortion", {{kCIInputImageKey, mosaic},
                                                {kCIInputCenterKey, CIVector(80, 50)},
                                                {kCIInputRadiusKey, CINumber(35)},
                                                {kCIInputScaleKey, CINumber(-0.7)}});
    auto text = outputOf("CIAttributedTextImageGenerator",
                         {{"inputText", NSAttributedString("Ab\U0001F600")}, {"inputScaleFactor", CINumber(2)}})
                    ->imageByApplyingTransform(CGAffineTransformMakeTranslation(30.25, 40.6));
    auto covered = blend(over(text, bumped), frame, feathered);
    return outputOf("CISourceInCompositing", {{kCIInputImageKey, covered}, {kCIInputBackgroundImageKey, disc(80, 60, 70)}});
}

TEST(RecipeEngine, StitchedTilesOfAnySizeEqualTheWholeFrameExactly) {
    auto image = everything();
    const PixelRect frame{-10, -10, 170, 130};
    const RecipePlan plan(image->recipe());
    ScratchArena arena;
    const TileView whole = plan.evaluate(frame, arena);
    std::vector<float> expected(std::size_t(frame.area()) * 4);
    for (std::int64_t y = frame.y0; y < frame.y1; ++y)
        std::memcpy(&expected[std::size_t((y - frame.y0) * frame.width() * 4)], whole.row(y), std::size_t(frame.width()) * 16);

    for (TileSize size : {TileSize{3, 2}, TileSize{7, 5}, TileSize{64, 16}, TileSize{100, 300}}) {
        std::vector<float> stitched(expected.size(), -1.0f);
        renderTiled(frame, size, [&](const PixelRect& rect, ScratchArena& tileArena) {
            const TileView tile = plan.evaluate(rect, tileArena);
            for (std::int64_t y = tile.rect.y0; y < tile.rect.y1; ++y)
                std::memcpy(&stitched[std::size_t(((y - frame.y0) * frame.width() + tile.rect.x0 - frame.x0) * 4)],
                            tile.row(y), std::size_t(tile.rect.width()) * 16);
        });
        ASSERT_EQ(std::memcmp(stitched.data(), expected.data(), expected.size() * sizeof(float)), 0)
            << "tiles " << size.width << " × " << size.height;
    }
    // Not trivially clear: the recipe must have drawn something.
    EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 0.1f);
}

TEST(RecipeEngine, ConcurrentRendersThroughOneContextGiveTheSinglePixels) {
    auto image = everything();
    const PixelRect frame{0, 0, 160, 120};
    const Picture expected = render(image, frame);
    std::vector<Picture> results(6);
    std::vector<std::thread> threads;
    for (Picture& result : results) threads.emplace_back([&] { result = render(image, frame); });
    for (std::thread& t : threads) t.join();
    for (const Picture& result : results) EXPECT_EQ(result.pixels, expected.pixels);
}

TEST(RecipeEngine, RendersNestedInSchedulerTasksGiveTheSinglePixels) {
    // As a host that renders frames as parallel tasks does: waiting threads pick up other renders.
    auto image = everything();
    const PixelRect frame{0, 0, 160, 120};
    const Picture expected = render(image, frame);
    std::vector<Picture> results(16);
    tbb::task_arena arena(4);
    arena.execute([&] {
        tbb::parallel_for(std::size_t{0}, results.size(), [&](std::size_t i) { results[i] = render(image, frame); });
    });
    for (const Picture& result : results) EXPECT_EQ(result.pixels, expected.pixels);
}

TEST(RecipeEngine, OutsideAnImagesExtentIsClear) {
    auto image = CIImage::imageWithColor(CIColor(1, 1, 1, 1))->imageByCroppingToRect(CGRectMake(2, 2, 3, 3));
    const Picture p = render(image, {0, 0, 8, 8});
    for (std::int64_t y = 0; y < 8; ++y)
        for (std::int64_t x = 0; x < 8; ++x) {
            const float expected = (x >= 2 && x < 5 && y >= 2 && y < 5) ? 1.0f : 0.0f;
            ASSERT_THAT(p.at(x, y), RGBANear(RGBA{expected, expected, expected, expected}, 0)) << x << "," << y;
        }
}

TEST(RecipeEngine, CropKeepsThePixelsWhoseCentresLieInTheRectangle) {
    auto white = CIImage::imageWithColor(CIColor(1, 1, 1, 1));
    auto cropped = white->imageByCroppingToRect(CGRectMake(1.6, 0, 2.8, 1));
    EXPECT_EQ(cropped->extent(), CGRectMake(1.6, 0, 2.8, 1));
    const Picture p = render(cropped, {0, 0, 6, 1});
    EXPECT_EQ(p.at(1, 0)[3], 0.0f);  // centre 1.5
    EXPECT_EQ(p.at(2, 0)[3], 1.0f);
    EXPECT_EQ(p.at(3, 0)[3], 1.0f);
    EXPECT_EQ(p.at(4, 0)[3], 0.0f);  // centre 4.5 ≥ 4.4
    EXPECT_TRUE(CGRectIsNull(white->imageByCroppingToRect(CGRectMake(0, 0, 0, 5))->extent()));
    EXPECT_EQ(cropped->imageByCroppingToRect(CGRectInfinite)->extent(), cropped->extent());
}

TEST(RecipeEngine, TranslationsMoveExactlyOrInterpolateLinearly) {
    auto picture = makePicture({0, 0, 4, 1}, [](std::int64_t x, std::int64_t) { return RGBA{float(x), 0, 0, 1}; });
    auto moved = imageOf(picture)->imageByApplyingTransform(CGAffineTransformMakeTranslation(10, 3));
    EXPECT_EQ(moved->extent(), CGRectMake(10, 3, 4, 1));
    EXPECT_THAT(render(moved, {12, 3, 13, 4}).at(12, 3), RGBANear(RGBA{2, 0, 0, 1}, 0));

    auto half = imageOf(picture)->imageByApplyingTransform(CGAffineTransformMakeTranslation(0.5, 0));
    const Picture p = render(half, {0, 0, 5, 1});
    EXPECT_THAT(p.at(2, 0), RGBANear(RGBA{1.5f, 0, 0, 1}, 1e-6f));
    EXPECT_THAT(p.at(0, 0), RGBANear(RGBA{0, 0, 0, 0.5f}, 1e-6f));  // half over clear
    EXPECT_TRUE(CGRectIsNull(imageOf(picture)->imageByApplyingTransform(CGAffineTransformMakeScale(0, 1))->extent()));
}

TEST(RecipeEngine, TheEmptyImageIsClearAndHasNoExtent) {
    auto empty = std::make_shared<CIImage>();
    EXPECT_TRUE(CGRectIsNull(empty->extent()));
    EXPECT_THAT(render(empty, {0, 0, 1, 1}).at(0, 0), RGBANear(RGBA{0, 0, 0, 0}, 0));
    auto red = CIImage::imageWithColor(CIColor(1, 0, 0, 1));
    EXPECT_THAT(render(over(empty, red), {0, 0, 1, 1}).at(0, 0), RGBANear(RGBA{1, 0, 0, 1}, 0));
}

}  // namespace
