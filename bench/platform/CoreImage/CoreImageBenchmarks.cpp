// Core Image on a 1920 × 1080 frame: each filter rendered into a texture of the frame's format,
// the mask-blend recipes of the covering pass, and a memcpy of the same frame as the floor.
// Arguments: the texture format (80 BGRA8Unorm, the host's tiles; 115 RGBA16Float).
#include <benchmark/benchmark.h>

#include "bench/MemcpyFloor.h"
#include <tbb/global_control.h>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <vector>

#include "CoreImage/CIContext.h"
#include "CoreImage/CIFilter.h"
#include "Metal/MTLCommandBuffer.h"
#include "Metal/MTLCommandQueue.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLTexture.h"

namespace {

constexpr std::size_t kWidth = 1920, kHeight = 1080;
const CGRect kFrame = CGRectMake(0, 0, kWidth, kHeight);

std::shared_ptr<MTLTexture> frameTexture(MTLPixelFormat format) {
    auto texture = MTLCreateSystemDefaultDevice()->newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, kWidth, kHeight, false));
    std::uint8_t* bytes = texture->contents();
    for (std::size_t i = 0; i < texture->bytesPerRow() * kHeight; ++i) bytes[i] = std::uint8_t(i * 2654435761u >> 24);
    if (format == MTLPixelFormatRGBA16Float)  // keep halves finite: clear the exponent's top bit
        for (std::size_t i = 1; i < texture->bytesPerRow() * kHeight; i += 2) bytes[i] &= 0x3b;
    return texture;
}

std::shared_ptr<CIImage> output(const std::string& name, const CIDictionary& inputs) {
    return CIFilter::filterWithName(name, inputs)->outputImage();
}

std::shared_ptr<CIImage> disc(double x, double y, double r) {
    return output("CIRadialGradient", {{kCIInputCenterKey, CIVector(x, y)},
                                       {"inputRadius0", CINumber(r)},
                                       {"inputRadius1", CINumber(r + 1)},
                                       {"inputColor0", CIColor(0, 1, 0, 1)},
                                       {"inputColor1", CIColor(0, 0, 0, 0)}})
        ->imageByCroppingToRect(kFrame);
}

// The joined mask of three faces, as the covering pass builds it.
std::shared_ptr<CIImage> threeFaceMask() {
    auto mask = disc(480, 540, 130);
    for (auto [x, y] : {std::pair{960.0, 380.0}, {1450.0, 700.0}})
        mask = output("CISourceOverCompositing", {{kCIInputImageKey, disc(x, y, 130)}, {kCIInputBackgroundImageKey, mask}});
    return mask;
}

std::shared_ptr<CIImage> throughMask(const std::shared_ptr<CIImage>& effect, const std::shared_ptr<CIImage>& frame) {
    return output("CIBlendWithMask",
                  {{kCIInputImageKey, effect}, {kCIInputBackgroundImageKey, frame}, {kCIInputMaskImageKey, threeFaceMask()}});
}

using Recipe = std::shared_ptr<CIImage> (*)(const std::shared_ptr<CIImage>& frame);

const std::vector<std::pair<const char*, Recipe>>& recipes() {
    static const std::vector<std::pair<const char*, Recipe>> list{
        {"CIRadialGradient", [](const auto&) { return disc(960, 540, 300); }},
        {"CISourceOverCompositing",
         [](const auto& f) {
             return output("CISourceOverCompositing",
                           {{kCIInputImageKey, f}, {kCIInputBackgroundImageKey, CIImage::imageWithColor(CIColor(0, 0, 1, 1))}});
         }},
        {"CISourceInCompositing",
         [](const auto& f) {
             return output("CISourceInCompositing", {{kCIInputImageKey, f}, {kCIInputBackgroundImageKey, disc(960, 540, 400)}});
         }},
        {"CIBlendWithMask", [](const auto& f) { return throughMask(CIImage::imageWithColor(CIColor(0, 0, 1, 1)), f); }},
        {"CIGaussianBlur/2",
         [](const auto& f) { return output("CIGaussianBlur", {{kCIInputImageKey, f}, {kCIInputRadiusKey, CINumber(2)}}); }},
        {"CIGaussianBlur/20",
         [](const auto& f) { return output("CIGaussianBlur", {{kCIInputImageKey, f}, {kCIInputRadiusKey, CINumber(20)}}); }},
        {"CIConstantColorGenerator",
         [](const auto&) { return output("CIConstantColorGenerator", {{kCIInputColorKey, CIColor(0, 0, 1, 1)}}); }},
        {"CIPixellate",
         [](const auto& f) { return output("CIPixellate", {{kCIInputImageKey, f}, {kCIInputScaleKey, CINumber(22)}}); }},
        {"CIBumpDistortion",
         [](const auto& f) {
             return output("CIBumpDistortion", {{kCIInputImageKey, f},
                                                {kCIInputCenterKey, CIVector(960, 540)},
                                                {kCIInputRadiusKey, CINumber(300)},
                                                {kCIInputScaleKey, CINumber(0.5)}});
         }},
        {"CIAttributedTextImageGenerator",
         [](const auto&) {
             return output("CIAttributedTextImageGenerator",
                           {{"inputText", NSAttributedString("\U0001F600")}, {"inputScaleFactor", CINumber(10)}});
         }},
        {"recipe/mosaic-through-mask",
         [](const auto& f) {
             return throughMask(output("CIPixellate", {{kCIInputImageKey, f}, {kCIInputScaleKey, CINumber(22)}}), f);
         }},
        {"recipe/blur20-through-mask",
         [](const auto& f) {
             return throughMask(output("CIGaussianBlur", {{kCIInputImageKey, f}, {kCIInputRadiusKey, CINumber(20)}}), f);
         }},
    };
    return list;
}

// One render:toMTLTexture:commandBuffer:bounds:colorSpace: of the recipe, committed and waited for.
void BM_Render(benchmark::State& state, Recipe recipe) {
    const auto format = MTLPixelFormat(state.range(0));
    auto device = MTLCreateSystemDefaultDevice();
    auto source = frameTexture(format);
    auto target = frameTexture(format);
    auto context = CIContext::contextWithMTLDevice(device);
    auto queue = device->newCommandQueue();
    auto frame = CIImage::imageWithMTLTexture(source, {{kCIImageColorSpace, CGColorSpaceCreateDeviceRGB()}});
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        auto image = recipe(frame);
        auto buffer = queue->commandBuffer();
        context->render(image, target, buffer, kFrame, CGColorSpaceCreateDeviceRGB());
        buffer->commit();
        buffer->waitUntilCompleted();
    }
    // CPU time of all threads per frame: the work, whatever else runs on the machine.
    state.counters["cpu_ms"] = 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
}

void BM_MemcpyFloor(benchmark::State& state) {
    auto source = frameTexture(MTLPixelFormat(state.range(0)));
    const std::size_t bytes = source->bytesPerRow() * kHeight;
    const std::clock_t start = std::clock();
    copyFrameEachIteration(state, source->contents(), bytes);
    state.counters["cpu_ms"] = 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
}

// VEXILO_BENCH_THREADS=n limits the scheduler to n threads (1 gives the work per frame, which
// a busy machine disturbs less than the wall-clock figure).
std::unique_ptr<tbb::global_control> threadLimit() {
    const char* threads = std::getenv("VEXILO_BENCH_THREADS");
    if (!threads) return nullptr;
    return std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, std::atoi(threads));
}

const int registered = [] {
    static const auto limit = threadLimit();
    benchmark::RegisterBenchmark("memcpy-floor", BM_MemcpyFloor)->Arg(80)->Arg(115)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const auto& [name, recipe] : recipes())
        benchmark::RegisterBenchmark(name, BM_Render, recipe)->Arg(80)->Arg(115)->Unit(benchmark::kMillisecond)->UseRealTime();
    return 0;
}();

}  // namespace
