#include <gtest/gtest.h>

#include <cstring>

#include "MetalTestSupport.h"

TEST(MTLDevice, DeviceListSeamSetsNoneOrSeveralDevicesInOrder) {
    const auto original = MTLCopyAllDevices();
    ASSERT_EQ(original.size(), 1u);
    EXPECT_EQ(MTLCreateSystemDefaultDevice(), original.front());

    MTLSetDevicesForTesting({});
    EXPECT_TRUE(MTLCopyAllDevices().empty());
    EXPECT_FALSE(MTLCreateSystemDefaultDevice());

    MTLSetDevicesForTesting({{"first", 11}, {"second", 22}});
    const auto two = MTLCopyAllDevices();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->name(), "first");
    EXPECT_EQ(two[1]->registryID(), 22u);
    EXPECT_EQ(MTLCreateSystemDefaultDevice(), two[0]);

    MTLSetDevicesForTesting({{original.front()->name(), original.front()->registryID()}});
}

TEST(MTLDevice, TexturesOfTheThreeFormats) {
    auto device = MTLCreateSystemDefaultDevice();
    for (MTLPixelFormat format : {MTLPixelFormatBGRA8Unorm, MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA32Float}) {
        auto texture = makeTexture(device, format, 17, 5);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->pixelFormat(), format);
        EXPECT_EQ(texture->width(), 17u);
        EXPECT_EQ(texture->height(), 5u);
        EXPECT_EQ(texture->device(), device);
        EXPECT_FALSE(texture->iosurface());
        EXPECT_GE(texture->bytesPerRow(), 17 * texture->bytesPerPixel());
    }
}

TEST(MTLDevice, RejectsTexturesItCannotMake) {
    auto device = MTLCreateSystemDefaultDevice();
    auto valid = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 4, 4, false);
    auto zero = valid;
    zero.width = 0;
    auto format = valid;
    format.pixelFormat = 70;  // RGBA8Unorm: not supported here
    auto mipmapped = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 4, 4, true);
    EXPECT_EQ(mipmapped.mipmapLevelCount, 3u);
    for (const auto& d : {zero, format, mipmapped}) EXPECT_FALSE(device->newTextureWithDescriptor(d));
}

TEST(MTLDevice, TextureOverSurfaceSharesItsMemory) {
    auto device = MTLCreateSystemDefaultDevice();
    auto surface = IOSurface::make({.width = 8, .height = 4, .pixelFormat = kIOSurfacePixelFormat_RGfA});
    auto d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA32Float, 8, 4, false);
    auto texture = device->newTextureWithDescriptor(d, surface, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->iosurface(), surface);
    const float pixel[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    texture->replaceRegion(MTLRegionMake2D(3, 2, 1, 1), 0, pixel, sizeof pixel);
    EXPECT_EQ(std::memcmp(surface->rowAddress(2) + 3 * 16, pixel, sizeof pixel), 0);

    auto wrongSize = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 8, 4, false);
    EXPECT_FALSE(device->newTextureWithDescriptor(wrongSize, surface, 0));
    auto tooLarge = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA32Float, 9, 4, false);
    EXPECT_FALSE(device->newTextureWithDescriptor(tooLarge, surface, 0));
    EXPECT_FALSE(device->newTextureWithDescriptor(d, surface, 1));
}

TEST(MTLTexture, RegionCopiesRoundTripAndRejectOutsideRegions) {
    auto texture = makeTexture(MTLCreateSystemDefaultDevice(), MTLPixelFormatBGRA8Unorm, 5, 3);
    std::uint8_t in[2 * 2 * 4], out[sizeof in] = {};
    for (std::size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<std::uint8_t>(i + 1);
    texture->replaceRegion(MTLRegionMake2D(3, 1, 2, 2), 0, in, 8);
    texture->getBytes(out, 8, MTLRegionMake2D(3, 1, 2, 2), 0);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
    EXPECT_THROW(texture->getBytes(out, 8, MTLRegionMake2D(4, 1, 2, 2), 0), std::out_of_range);
    EXPECT_THROW(texture->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 1, in, 8), std::out_of_range);
}

TEST(MTLDevice, BuffersCopyTheirBytes) {
    auto device = MTLCreateSystemDefaultDevice();
    const std::int64_t values[2] = {7, -9};
    auto buffer = device->newBufferWithBytes(values, sizeof values, MTLResourceStorageModeShared);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->length(), sizeof values);
    EXPECT_EQ(std::memcmp(buffer->contents(), values, sizeof values), 0);
    EXPECT_FALSE(device->newBufferWithLength(0, 0));
}
