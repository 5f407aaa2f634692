// The Metal stand-in on a 1920 × 1080 frame: a memcpy of the frame is the floor; a full-frame
// compute dispatch and the final draw's render pass are measured against it.
#include <benchmark/benchmark.h>

#include "bench/MemcpyFloor.h"
#include <tbb/global_control.h>

#include <cstring>
#include <vector>

#include "Metal/Metal.h"

namespace {

constexpr std::size_t W = 1920, H = 1080;

std::shared_ptr<MTLTexture> frame(const std::shared_ptr<MTLDevice>& device, MTLPixelFormat format) {
    auto d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, W, H, false);
    d.usage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget;
    auto texture = device->newTextureWithDescriptor(d);
    for (std::size_t i = 0; i < texture->bytesPerRow() * H; ++i) texture->contents()[i] = static_cast<std::uint8_t>(i * 7);
    return texture;
}

void BM_MemcpyFrame(benchmark::State& state) {
    const std::vector<std::uint8_t> in(W * H * 4, 1);
    copyFrameEachIteration(state, in.data(), in.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeDispatch(benchmark::State& state, const char* kernelName, MTLPixelFormat format) {
    auto device = MTLCreateSystemDefaultDevice();
    auto library = device->newLibraryWithURL(BENCH_SHADER_LIBRARY, nullptr);
    auto pipeline = device->newComputePipelineStateWithFunction(library->newFunctionWithName(kernelName), nullptr);
    auto in = frame(device, format), out = frame(device, format);
    auto queue = device->newCommandQueue();
    for (auto _ : state) {
        auto buffer = queue->commandBuffer();
        auto encoder = buffer->computeCommandEncoder();
        encoder->setComputePipelineState(pipeline);
        encoder->setTexture(in, 0);
        encoder->setTexture(out, 1);
        encoder->dispatchThreadgroups({W / 16 + 1, H / 16 + 1, 1}, {16, 16, 1});
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
    }
}
BENCHMARK_CAPTURE(BM_ComputeDispatch, copyRows_BGRA, "copyRows", MTLPixelFormatBGRA8Unorm)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ComputeDispatch, copyPixels_BGRA, "copyPixels", MTLPixelFormatBGRA8Unorm)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ComputeDispatch, copyPixels_RGBAHalf, "copyPixels", MTLPixelFormatRGBA16Float)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

struct QuadVertex {
    float position[2];
    float textureCoordinate[2];
};

// The argument caps the worker threads (scaling).
void BM_FinalDraw(benchmark::State& state, MTLPixelFormat format) {
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    auto device = MTLCreateSystemDefaultDevice();
    auto library = device->newLibraryWithURL(PLUGIN_SHADER_LIBRARY, nullptr);
    MTLRenderPipelineDescriptor d;
    d.vertexFunction = library->newFunctionWithName("vertexShader");
    d.fragmentFunction = library->newFunctionWithName("fragmentShader");
    d.colorAttachments[0].pixelFormat = format;
    auto pipeline = device->newRenderPipelineStateWithDescriptor(d, nullptr);
    auto source = frame(device, format), destination = frame(device, format);
    auto queue = device->newCommandQueue();
    const float w = W, h = H;
    const QuadVertex quad[4] = {{{w * 0.5f, -h * 0.5f}, {1, 1}},
                                {{-w * 0.5f, -h * 0.5f}, {0, 1}},
                                {{w * 0.5f, h * 0.5f}, {1, 0}},
                                {{-w * 0.5f, h * 0.5f}, {0, 0}}};
    const std::uint32_t size[2] = {W, H};
    const float scale = 1.0f;
    for (auto _ : state) {
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = destination;
        pass.colorAttachments[0].clearColor = MTLClearColorMake(1.0, 0.5, 0.0, 1.0);
        pass.colorAttachments[0].loadAction = MTLLoadActionClear;
        auto buffer = queue->commandBuffer();
        auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        encoder->setViewport({0, 0, w, h, -1, 1});
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBytes(quad, sizeof quad, 0);
        encoder->setVertexBytes(size, sizeof size, 1);
        encoder->setFragmentTexture(source, 0);
        encoder->setFragmentBytes(&scale, sizeof scale, 0);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
    }
}
BENCHMARK_CAPTURE(BM_FinalDraw, BGRA, MTLPixelFormatBGRA8Unorm)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FinalDraw, RGBAHalf, MTLPixelFormatRGBA16Float)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
