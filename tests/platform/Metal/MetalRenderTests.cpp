#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Metal/PixelAccess.h"
#include "MetalTestSupport.h"

namespace {

std::shared_ptr<MTLRenderPipelineState> pipeline(const std::shared_ptr<MTLLibrary>& library, const char* vertex,
                                                 const char* fragment, MTLPixelFormat format) {
    MTLRenderPipelineDescriptor d;
    d.vertexFunction = library->newFunctionWithName(vertex);
    d.fragmentFunction = library->newFunctionWithName(fragment);
    d.colorAttachments[0].pixelFormat = format;
    return library->device()->newRenderPipelineStateWithDescriptor(d, nullptr);
}

void fillWithNoise(const MTLTexture& t, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const VXTextureArgument view = t.shaderArgument();
    for (std::uint32_t y = 0; y < view.height; ++y) {
        for (std::uint32_t x = 0; x < view.width; ++x) vxWrite(view, x, y, {unit(random), unit(random), unit(random), unit(random)});
    }
}

bool samePixels(const MTLTexture& a, const MTLTexture& b) {
    for (std::size_t y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.rowBytes(y), b.rowBytes(y), a.width() * a.bytesPerPixel()) != 0) return false;
    }
    return true;
}

struct QuadVertex {
    float position[2];
    float textureCoordinate[2];
};

// The final draw of a tile: the plug-in bundle's shaders, a cleared attachment and one quad.
std::shared_ptr<MTLCommandBuffer> drawQuad(const std::shared_ptr<MTLTexture>& source,
                                           const std::shared_ptr<MTLTexture>& destination, MTLViewport viewport,
                                           float scale = 1.0f) {
    auto device = destination->device();
    auto library = device->newDefaultLibraryWithBundle(NSBundle::bundleWithPath(pluginBundlePath()), nullptr);
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = destination;
    pass.colorAttachments[0].clearColor = MTLClearColorMake(1.0, 0.5, 0.0, 1.0);
    pass.colorAttachments[0].loadAction = MTLLoadActionClear;
    auto buffer = device->newCommandQueue()->commandBuffer();
    auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    encoder->setViewport(viewport);
    encoder->setRenderPipelineState(pipeline(library, "vertexShader", "fragmentShader", destination->pixelFormat()));
    const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    const QuadVertex quad[4] = {{{w * 0.5f, -h * 0.5f}, {1, 1}},
                                {{-w * 0.5f, -h * 0.5f}, {0, 1}},
                                {{w * 0.5f, h * 0.5f}, {1, 0}},
                                {{-w * 0.5f, h * 0.5f}, {0, 0}}};
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    const std::uint8_t flag = 1;
    encoder->setVertexBytes(quad, sizeof quad, 0);
    encoder->setVertexBytes(size, sizeof size, 1);
    encoder->setFragmentTexture(source, 0);
    encoder->setFragmentBytes(&scale, sizeof scale, 0);
    encoder->setFragmentBytes(&flag, sizeof flag, 2);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    return buffer;
}

}  // namespace

TEST(MTLRenderCommandEncoder, FinalDrawCopiesATileExactlyInEveryFormat) {
    auto device = MTLCreateSystemDefaultDevice();
    for (MTLPixelFormat format : {MTLPixelFormatBGRA8Unorm, MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA32Float}) {
        for (auto [w, h] : {std::pair{256, 128}, std::pair{37, 23}, std::pair{1, 1}}) {
            auto source = makeTexture(device, format, w, h);
            auto destination = makeTexture(device, format, w, h);
            fillWithNoise(*source, static_cast<unsigned>(format + w));
            auto buffer = drawQuad(source, destination, {0, 0, double(w), double(h), -1, 1});
            ASSERT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
            EXPECT_TRUE(samePixels(*source, *destination)) << "format " << format << ", " << w << " x " << h;
        }
    }
}

TEST(MTLRenderCommandEncoder, FinalDrawConvertsAndScalesTexelsOfAnotherFormatOrScale) {
    struct Case {
        MTLPixelFormat source, destination;
        float scale;
    };
    auto device = MTLCreateSystemDefaultDevice();
    for (const Case c : {Case{MTLPixelFormatBGRA8Unorm, MTLPixelFormatRGBA32Float, 1.0f},
                         Case{MTLPixelFormatRGBA16Float, MTLPixelFormatBGRA8Unorm, 1.0f},
                         Case{MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm, 0.5f},
                         Case{MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA16Float, 2.0f}}) {
        auto source = makeTexture(device, c.source, 300, 7);
        auto destination = makeTexture(device, c.destination, 300, 7);
        auto expected = makeTexture(device, c.destination, 300, 7);
        fillWithNoise(*source, 11);
        const VXTextureArgument s = source->shaderArgument(), e = expected->shaderArgument();
        for (std::uint32_t y = 0; y < 7; ++y) {
            for (std::uint32_t x = 0; x < 300; ++x) {
                const VXFloat4 v = vxRead(s, x, y);
                vxWrite(e, x, y, {v.r * c.scale, v.g * c.scale, v.b * c.scale, v.a * c.scale});
            }
        }
        drawQuad(source, destination, {0, 0, 300, 7, -1, 1}, c.scale);
        EXPECT_TRUE(samePixels(*expected, *destination))
            << "from " << c.source << " to " << c.destination << " at scale " << c.scale;
    }
}

TEST(MTLRenderCommandEncoder, ADrawThatReadsItsOwnAttachmentSeesTheClear) {
    auto device = MTLCreateSystemDefaultDevice();
    auto texture = makeTexture(device, MTLPixelFormatBGRA8Unorm, 9, 5);
    fillWithNoise(*texture, 5);
    drawQuad(texture, texture, {0, 0, 9, 5, -1, 1});
    const std::uint8_t clearBGRA[4] = {0, 128, 255, 255};
    for (std::size_t y = 0; y < 5; ++y) {
        for (std::size_t x = 0; x < 9; ++x) EXPECT_EQ(std::memcmp(texture->rowBytes(y) + 4 * x, clearBGRA, 4), 0);
    }
}

TEST(MTLRenderCommandEncoder, ClearColourShowsOutsideTheViewport) {
    auto device = MTLCreateSystemDefaultDevice();
    auto source = makeTexture(device, MTLPixelFormatBGRA8Unorm, 8, 4);
    auto destination = makeTexture(device, MTLPixelFormatBGRA8Unorm, 8, 4);
    fillWithNoise(*source, 3);
    drawQuad(source, destination, {0, 0, 4, 4, -1, 1});  // left half only
    const std::uint8_t clearBGRA[4] = {0, 128, 255, 255};
    for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 4; x < 8; ++x) EXPECT_EQ(std::memcmp(destination->rowBytes(y) + 4 * x, clearBGRA, 4), 0);
    }
    // The left half shows the whole source squeezed: pixel centre 1.5 of 4 samples texel 3 of 8.
    const VXTextureArgument s = source->shaderArgument(), d = destination->shaderArgument();
    EXPECT_EQ(std::memcmp(vxPixelAddress(d, 1, 2), vxPixelAddress(s, 3, 2), 4), 0);
}

TEST(MTLRenderCommandEncoder, TrianglesSharingEdgesCoverEveryPixelOnce) {
    auto device = MTLCreateSystemDefaultDevice();
    auto library = testShaderLibrary(device);
    constexpr std::uint32_t W = 61, H = 47;
    auto target = makeTexture(device, MTLPixelFormatRGBA32Float, W, H);

    // A fan around an inner point through random points of the border (corners included):
    // together the triangles are exactly the viewport.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(-1.0f, 1.0f);
    std::vector<std::pair<float, float>> border = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<std::pair<float, float>> ring;
    for (int side = 0; side < 4; ++side) {
        auto [ax, ay] = border[side];
        auto [bx, by] = border[(side + 1) % 4];
        std::vector<float> ts = {0.0f};
        for (int k = 0; k < 5; ++k) ts.push_back((along(random) + 1.0f) / 2.0f);
        std::sort(ts.begin(), ts.end());
        for (float t : ts) ring.push_back({ax + (bx - ax) * t, ay + (by - ay) * t});
    }
    std::vector<float> vertices;
    const std::pair<float, float> centre{0.1234f, -0.377f};
    for (std::size_t i = 0; i < ring.size(); ++i) {
        for (auto p : {centre, ring[i], ring[(i + 1) % ring.size()]}) vertices.insert(vertices.end(), {p.first, p.second});
    }
    std::vector<std::uint32_t> counts(W * H, 0);
    auto countBuffer = device->newBufferWithBytes(counts.data(), counts.size() * 4, 0);

    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    auto buffer = device->newCommandQueue()->commandBuffer();
    auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(pipeline(library, "clipVertex", "countingFragment", MTLPixelFormatRGBA32Float));
    encoder->setVertexBytes(vertices.data(), vertices.size() * sizeof(float), 0);
    encoder->setFragmentBuffer(countBuffer, 0, 0);
    encoder->setFragmentBytes(&W, sizeof W, 1);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, vertices.size() / 2);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();

    std::memcpy(counts.data(), countBuffer->contents(), counts.size() * 4);
    for (std::uint32_t i = 0; i < W * H; ++i) ASSERT_EQ(counts[i], 1u) << "pixel " << i % W << ", " << i / W;
}

TEST(MTLRenderCommandEncoder, ClearFillsExactlyThePixelsATriangleLeaves) {
    auto device = MTLCreateSystemDefaultDevice();
    auto library = testShaderLibrary(device);
    constexpr std::uint32_t W = 53, H = 41;
    auto target = makeTexture(device, MTLPixelFormatRGBA32Float, W, H);
    fillWithNoise(*target, 9);
    const float triangle[6] = {-0.8f, -0.9f, 0.7f, -0.2f, -0.1f, 0.95f};
    auto countBuffer = device->newBufferWithBytes(std::vector<std::uint32_t>(W * H, 0).data(), W * H * 4, 0);

    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].clearColor = MTLClearColorMake(0.25, 0.5, 0.75, 1.0);
    pass.colorAttachments[0].loadAction = MTLLoadActionClear;
    auto buffer = device->newCommandQueue()->commandBuffer();
    auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(pipeline(library, "clipVertex", "countingFragment", MTLPixelFormatRGBA32Float));
    encoder->setVertexBytes(triangle, sizeof triangle, 0);
    encoder->setFragmentBuffer(countBuffer, 0, 0);
    encoder->setFragmentBytes(&W, sizeof W, 1);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();

    const auto* counts = reinterpret_cast<const std::uint32_t*>(countBuffer->contents());
    const VXTextureArgument view = target->shaderArgument();
    std::uint32_t covered = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const VXFloat4 p = vxRead(view, x, y);
            const VXFloat4 want = counts[y * W + x] ? VXFloat4{1, 1, 1, 1} : VXFloat4{0.25f, 0.5f, 0.75f, 1};
            covered += counts[y * W + x];
            ASSERT_TRUE(p.r == want.r && p.g == want.g && p.b == want.b && p.a == want.a) << x << ", " << y;
        }
    }
    EXPECT_GT(covered, W * H / 4);
}

TEST(MTLRenderCommandEncoder, MisuseIsReportedByName) {
    auto device = MTLCreateSystemDefaultDevice();
    auto library = testShaderLibrary(device);
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = makeTexture(device, MTLPixelFormatBGRA8Unorm, 4, 4);
    auto buffer = device->newCommandQueue()->commandBuffer();
    auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    EXPECT_THROW(encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4), std::logic_error);  // no pipeline
    encoder->setRenderPipelineState(pipeline(library, "clipVertex", "countingFragment", MTLPixelFormatRGBA16Float));
    EXPECT_THROW(encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4), std::logic_error);  // format differs
    EXPECT_THROW(encoder->drawPrimitives(MTLPrimitiveTypeLine, 0, 2), std::logic_error);
    encoder->endEncoding();
    EXPECT_THROW(encoder->setViewport({}), std::logic_error);
}
