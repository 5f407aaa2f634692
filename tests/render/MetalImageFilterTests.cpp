#include <gtest/gtest.h>

#include <cstring>

#include "CoreImage/CIFilter.h"
#include "Metal/PixelAccess.h"
#include "RenderTestSupport.h"
#include "render/ImageFilter/MetalImageFilter.h"

namespace {

using MetalImageFilterTest = RenderTest;

std::shared_ptr<CIImage> colourImage(double width, double height) {
    return CIImage::imageWithColor(CIColor(0.2, 0.4, 0.6, 1.0))->imageByCroppingToRect(CGRectMake(0, 0, width, height));
}

}  // namespace

TEST_F(MetalImageFilterTest, NoDeviceOrNoShaderLibraryGivesNoFilter) {
    MTLSetDevicesForTesting({});
    EXPECT_FALSE(MetalImageFilter::make());
    MTLSetDevicesForTesting({{"gpu", 5}});
    NSBundle::setMainBundlePath(emptyBundle());
    EXPECT_FALSE(MetalImageFilter::make());
    NSBundle::setMainBundlePath(builtPluginBundle());
    auto filter = MetalImageFilter::make();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->device()->registryID(), 5u);
    EXPECT_EQ(filter->textureLoader()->device(), filter->device());
    EXPECT_EQ(filter->context()->device(), filter->device());
    EXPECT_EQ(filter->fx_P().xr_face_eye_radius, FxMyParaameter_toMetal().xr_face_eye_radius);
}

TEST_F(MetalImageFilterTest, TileBecomesABGRABufferOfItsSizeWithItsPixels) {
    auto filter = MetalImageFilter::make();
    ASSERT_TRUE(filter);
    auto surface = IOSurface::make({.width = 1920, .height = 1080, .pixelFormat = kIOSurfacePixelFormat_BGRA});
    for (std::size_t y = 0; y < 1080; ++y) {
        for (std::size_t x = 0; x < 1920; ++x) {
            std::uint8_t* p = surface->rowAddress(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 200, p[3] = 255;
        }
    }
    FxImageTile tile({0, 0, 1920, 1080}, {0, 0, 1920, 1080}, surface, filter->device()->registryID());
    CVPixelBufferRef buffer;
    EXPECT_EQ(printedBy([&] { buffer = filter->pixelBufferFromTile(tile); }), "");
    ASSERT_TRUE(buffer);
    EXPECT_EQ(CVPixelBufferGetWidth(buffer), 1920u);
    EXPECT_EQ(CVPixelBufferGetHeight(buffer), 1080u);
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(buffer), kCVPixelFormatType_32BGRA);
    const NSDictionary expected{{kCVPixelBufferCGImageCompatibilityKey, false},
                                {kCVPixelBufferCGBitmapContextCompatibilityKey, false},
                                {kCVPixelBufferWidthKey, 1920},
                                {kCVPixelBufferHeightKey, 1080}};
    EXPECT_EQ(CVPixelBufferCopyCreationAttributes(buffer), expected);

    // Row 0 stays row 0 (the bottom of the picture): no flip, no orientation.
    auto out = CVPixelBufferGetIOSurface(buffer);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1919, 0}, std::pair{37, 1079}, std::pair{1000, 500}}) {
        EXPECT_EQ(std::memcmp(out->rowAddress(y) + 4 * x, surface->rowAddress(y) + 4 * x, 4), 0) << x << ", " << y;
    }
}

TEST_F(MetalImageFilterTest, TileWithoutATextureGivesNothing) {
    auto filter = MetalImageFilter::make();
    FxImageTile noSurface({0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_FALSE(filter->pixelBufferFromTile(noSurface));
    const OSType yuv = 0x32767579;
    FxImageTile unreadable({0, 0, 4, 4}, {0, 0, 4, 4},
                           IOSurface::make({.width = 4, .height = 4, .pixelFormat = yuv, .bytesPerElement = 2}), 1);
    EXPECT_FALSE(filter->pixelBufferFromTile(unreadable));
}

TEST_F(MetalImageFilterTest, ExtentSidesDropTheirFractions) {
    auto filter = MetalImageFilter::make();
    auto buffer = filter->pixelBufferFromImage(colourImage(100.7, 50.2));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(CVPixelBufferGetWidth(buffer), 100u);
    EXPECT_EQ(CVPixelBufferGetHeight(buffer), 50u);
    const std::uint8_t* p = CVPixelBufferGetIOSurface(buffer)->rowAddress(10) + 4 * 10;
    EXPECT_EQ(p[0], vxUnormByte(0.6f));  // B, G, R, A
    EXPECT_EQ(p[2], vxUnormByte(0.2f));
}

TEST_F(MetalImageFilterTest, InfiniteOrHugeExtentGivesNothingAndPrintsNothing) {
    auto filter = MetalImageFilter::make();
    for (const auto& image : {CIImage::imageWithColor(CIColor(1, 0, 0, 1)), CIImage::emptyImage(), colourImage(1e19, 4)}) {
        CVPixelBufferRef buffer;
        EXPECT_EQ(printedBy([&] { buffer = filter->pixelBufferFromImage(image); }), "");
        EXPECT_FALSE(buffer);
    }
}

TEST_F(MetalImageFilterTest, CreationStatusesPrintTheirLine) {
    auto filter = MetalImageFilter::make();
    auto image = colourImage(8, 8);
    struct Case {
        CVReturn status;
        const char* printed;
    };
    const Case cases[] = {
        {kCVReturnInvalidPixelFormat, "status == kCVReturnInvalidPixelFormat\n"},
        {kCVReturnInvalidSize, "status == kCVReturnInvalidSize\n"},
        {kCVReturnPixelBufferNotOpenGLCompatible, "status == kCVReturnPixelBufferNotOpenGLCompatible\n"},
        {kCVReturnPixelBufferNotMetalCompatible, "status == kCVReturnPixelBufferNotMetalCompatible\n"},
        {kCVReturnInvalidPixelBufferAttributes, ""},
        {kCVReturnAllocationFailed, ""},
    };
    for (const Case& c : cases) {
        CVPixelBufferSetCreateStatusForTesting(c.status);
        CVPixelBufferRef buffer;
        EXPECT_EQ(printedBy([&] { buffer = filter->pixelBufferFromImage(image); }), c.printed) << c.status;
        EXPECT_FALSE(buffer);
    }
    CVPixelBufferSetCreateStatusForTesting(std::nullopt);
    // A real invalid size: the width rounds down to 0.
    EXPECT_EQ(printedBy([&] { EXPECT_FALSE(filter->pixelBufferFromImage(colourImage(0.5, 8))); }),
              "status == kCVReturnInvalidSize\n");
}
