#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cstring>
#include <vector>

#include "Metal/PixelAccess.h"
#include "MetalTestSupport.h"

namespace {

struct Compute {
    std::shared_ptr<MTLDevice> device = MTLCreateSystemDefaultDevice();
    std::shared_ptr<MTLLibrary> library = testShaderLibrary(device);

    std::shared_ptr<MTLComputePipelineState> pipeline(const char* name) {
        return device->newComputePipelineStateWithFunction(library->newFunctionWithName(name), nullptr);
    }
};

std::vector<std::uint8_t> rows(const MTLTexture& t) {
    std::vector<std::uint8_t> bytes(t.height() * t.width() * t.bytesPerPixel());
    t.getBytes(bytes.data(), t.width() * t.bytesPerPixel(), MTLRegionMake2D(0, 0, t.width(), t.height()), 0);
    return bytes;
}

}  // namespace

TEST(MTLComputeCommandEncoder, GridCoversTheTextureAndWritesNothingOutside) {
    Compute c;
    // A 20 × 20 texture over a wider surface: the padding after each row must stay untouched.
    auto surface = IOSurface::make({.width = 24, .height = 20, .pixelFormat = kIOSurfacePixelFormat_BGRA});
    std::memset(surface->baseAddress(), 0xAB, surface->allocationSize());
    auto d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 20, 20, false);
    auto out = c.device->newTextureWithDescriptor(d, surface, 0);
    auto in = makeTexture(c.device, MTLPixelFormatBGRA8Unorm, 20, 20);

    auto buffer = c.device->newCommandQueue()->commandBuffer();
    auto encoder = buffer->computeCommandEncoder();
    encoder->setComputePipelineState(c.pipeline("gridKernel"));
    encoder->setTexture(in, 0);
    encoder->setTexture(out, 1);
    encoder->dispatchThreadgroups({20 / 16 + 1, 20 / 16 + 1, 1}, {16, 16, 1});
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);

    const VXTextureArgument view = out->shaderArgument();
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 20; ++x) {
            const VXFloat4 p = vxRead(view, x, y);
            ASSERT_EQ(vxUnormByte(p.r), x);
            ASSERT_EQ(vxUnormByte(p.g), y);
        }
        for (std::size_t b = 20 * 4; b < surface->bytesPerRow(); ++b) ASSERT_EQ(surface->rowAddress(y)[b], 0xAB);
    }
}

TEST(MTLComputeCommandEncoder, InlineBytesAreCopiedWhenSet) {
    Compute c;
    auto out = makeTexture(c.device, MTLPixelFormatRGBA32Float, 3, 3);
    auto buffer = c.device->newCommandQueue()->commandBuffer();
    auto encoder = buffer->computeCommandEncoder();
    encoder->setComputePipelineState(c.pipeline("fillKernel"));
    encoder->setTexture(out, 1);
    VXFloat4 colour{0.5f, 0.25f, 2.0f, 1.0f};
    encoder->setBytes(&colour, sizeof colour, 0);
    encoder->dispatchThreadgroups({1, 1, 1}, {16, 16, 1});
    colour.r = 9.0f;  // after the dispatch: must not reach the kernel
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    const VXFloat4 p = vxRead(out->shaderArgument(), 2, 2);
    EXPECT_EQ(p.r, 0.5f);
    EXPECT_EQ(p.b, 2.0f);
}

TEST(MTLComputeCommandEncoder, AnyThreadCountGivesTheSingleThreadResult) {
    Compute c;
    auto in = makeTexture(c.device, MTLPixelFormatRGBA16Float, 301, 157);
    std::vector<std::uint8_t> noise(in->bytesPerRow() * in->height());
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    std::memcpy(in->contents(), noise.data(), noise.size());
    auto run = [&] {
        auto out = makeTexture(c.device, MTLPixelFormatRGBA16Float, 301, 157);
        auto buffer = c.device->newCommandQueue()->commandBuffer();
        auto encoder = buffer->computeCommandEncoder();
        encoder->setComputePipelineState(c.pipeline("gridKernel"));
        encoder->setTexture(in, 0);
        encoder->setTexture(out, 1);
        encoder->dispatchThreadgroups({301 / 16 + 1, 157 / 16 + 1, 1}, {16, 16, 1});
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        return rows(*out);
    };
    std::vector<std::uint8_t> single;
    {
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        single = run();
    }
    EXPECT_EQ(run(), single);
}

TEST(MTLComputeCommandEncoder, MisuseIsReportedByName) {
    Compute c;
    auto buffer = c.device->newCommandQueue()->commandBuffer();
    auto encoder = buffer->computeCommandEncoder();
    EXPECT_THROW(encoder->dispatchThreadgroups({1, 1, 1}, {16, 16, 1}), std::logic_error);  // no pipeline
    encoder->setComputePipelineState(c.pipeline("fillKernel"));
    EXPECT_THROW(encoder->dispatchThreadgroups({1, 1, 1}, {64, 64, 1}), std::logic_error);  // above 1024
    EXPECT_THROW(encoder->setTexture(nullptr, VX_MAX_TEXTURE_ARGUMENTS), std::out_of_range);
    EXPECT_THROW(buffer->renderCommandEncoderWithDescriptor({}), std::logic_error);  // compute encoder still open
    encoder->endEncoding();
    EXPECT_THROW(encoder->endEncoding(), std::logic_error);
}
