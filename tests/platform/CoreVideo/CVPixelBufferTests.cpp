#include <gtest/gtest.h>

#include "CoreVideo/CVPixelBuffer.h"

namespace {

CVReturn create(std::size_t w, std::size_t h, OSType format, std::optional<NSDictionary> attributes,
                CVPixelBufferRef* out) {
    return CVPixelBufferCreate(kCFAllocatorDefault, w, h, format, attributes, out);
}

}  // namespace

TEST(CVPixelBuffer, CreatesAnIOSurfaceBackedBufferWithItsAttributes) {
    const NSDictionary attributes{{kCVPixelBufferCGImageCompatibilityKey, false},
                                  {kCVPixelBufferCGBitmapContextCompatibilityKey, false},
                                  {kCVPixelBufferWidthKey, 1920},
                                  {kCVPixelBufferHeightKey, 1080}};
    CVPixelBufferRef buffer;
    ASSERT_EQ(create(1920, 1080, kCVPixelFormatType_32BGRA, attributes, &buffer), kCVReturnSuccess);
    EXPECT_EQ(CVPixelBufferGetWidth(buffer), 1920u);
    EXPECT_EQ(CVPixelBufferGetHeight(buffer), 1080u);
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(buffer), 0x42475241u);
    EXPECT_GE(CVPixelBufferGetBytesPerRow(buffer), 1920u * 4);
    EXPECT_EQ(CVPixelBufferCopyCreationAttributes(buffer), attributes);
    ASSERT_TRUE(CVPixelBufferGetIOSurface(buffer));
    EXPECT_EQ(CVPixelBufferGetIOSurface(buffer)->width(), 1920u);
}

TEST(CVPixelBuffer, BaseAddressOnlyWhileLocked) {
    CVPixelBufferRef buffer;
    ASSERT_EQ(create(8, 8, kCVPixelFormatType_64RGBAHalf, std::nullopt, &buffer), kCVReturnSuccess);
    EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnError);
    ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
    EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), CVPixelBufferGetIOSurface(buffer)->baseAddress());
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnSuccess);
    EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);
}

TEST(CVPixelBuffer, FailuresReportTheirStatusAndMakeNoBuffer) {
    struct Case {
        const char* what;
        std::size_t w, h;
        OSType format;
        NSDictionary attributes;
        CVReturn status;
    };
    const Case cases[] = {
        {"zero width", 0, 10, kCVPixelFormatType_32BGRA, {}, kCVReturnInvalidSize},
        {"too tall", 10, kCVPixelBufferMaxDimension + 1, kCVPixelFormatType_32BGRA, {}, kCVReturnInvalidSize},
        {"unknown format", 10, 10, 0x32767579, {}, kCVReturnInvalidPixelFormat},
        {"bool of wrong kind", 10, 10, kCVPixelFormatType_32BGRA, {{kCVPixelBufferCGImageCompatibilityKey, 3}},
         kCVReturnInvalidPixelBufferAttributes},
        {"width disagrees", 10, 10, kCVPixelFormatType_32BGRA, {{kCVPixelBufferWidthKey, 11}},
         kCVReturnInvalidPixelBufferAttributes},
        {"surface properties not a dictionary", 10, 10, kCVPixelFormatType_32BGRA,
         {{kCVPixelBufferIOSurfacePropertiesKey, "x"}}, kCVReturnInvalidPixelBufferAttributes},
        {"OpenGL", 10, 10, kCVPixelFormatType_32BGRA, {{kCVPixelBufferOpenGLCompatibilityKey, true}},
         kCVReturnPixelBufferNotOpenGLCompatible},
    };
    for (const Case& c : cases) {
        CVPixelBufferRef buffer;
        EXPECT_EQ(create(c.w, c.h, c.format, c.attributes, &buffer), c.status) << c.what;
        EXPECT_FALSE(buffer) << c.what;
    }
    EXPECT_EQ(create(10, 10, kCVPixelFormatType_32BGRA, std::nullopt, nullptr), kCVReturnInvalidArgument);
}

TEST(CVPixelBuffer, RowAlignmentAttributeIsHonoured) {
    CVPixelBufferRef buffer;
    ASSERT_EQ(create(3, 2, kCVPixelFormatType_32BGRA, NSDictionary{{kCVPixelBufferBytesPerRowAlignmentKey, 256}}, &buffer),
              kCVReturnSuccess);
    EXPECT_EQ(CVPixelBufferGetBytesPerRow(buffer), 256u);
}

TEST(CVPixelBuffer, ForcedStatusSeam) {
    CVPixelBufferSetCreateStatusForTesting(kCVReturnInvalidPixelBufferAttributes);
    CVPixelBufferRef buffer;
    EXPECT_EQ(create(10, 10, kCVPixelFormatType_32BGRA, std::nullopt, &buffer), kCVReturnInvalidPixelBufferAttributes);
    EXPECT_FALSE(buffer);
    CVPixelBufferSetCreateStatusForTesting(std::nullopt);
    EXPECT_EQ(create(10, 10, kCVPixelFormatType_32BGRA, std::nullopt, &buffer), kCVReturnSuccess);
}
