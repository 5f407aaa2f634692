// The covering pass on a 1920 × 1080 BGRA frame (the host's tile format) with three faces, one
// benchmark per render type (feather off and on, only-targets), against a memcpy of the frame.
#include <benchmark/benchmark.h>

#include "bench/MemcpyFloor.h"

#include <cstring>
#include <vector>

#include "Foundation/NSBundle.h"
#include "render/ImageFilter/MetalImageFilter.h"

namespace {

constexpr std::size_t kWidth = 1920, kHeight = 1080;

std::shared_ptr<MTLTexture> frame(const MTLDevice& device) {
    auto texture = const_cast<MTLDevice&>(device).newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, kWidth, kHeight, false));
    std::uint8_t* bytes = texture->contents();
    for (std::size_t i = 0; i < texture->bytesPerRow() * kHeight; ++i) bytes[i] = std::uint8_t(i * 2654435761u >> 24);
    return texture;
}

// Three faces of about 260 × 300 pixels.
const std::vector<CGRect> kFaces{CGRectMake(350, 380, 260, 300), CGRectMake(830, 220, 260, 300),
                                 CGRectMake(1320, 560, 260, 300)};

struct Case {
    const char* name;
    int type;
    double feather;
    bool onlyTargets;
};

void BM_ApplyTargetEffect(benchmark::State& state, Case c) {
    NSBundle::setMainBundlePath(PLUGIN_BUNDLE);
    auto filter = MetalImageFilter::make();
    if (!filter) {
        state.SkipWithError("no image filter (plug-in bundle not built?)");
        return;
    }
    auto source = frame(*filter->device());
    FxMyParaameter_toMetal record;
    record.xr_type = c.type;
    record.xr_radius = 1;
    record.xr_radius_Blur = c.feather;
    record.xr_type_pixel = 22;
    record.xr_type_Blur = 20;
    record.xr_type_CCM = 1;
    record.xr_text = "\U0001F600";
    record.xr_onlyGoals = c.onlyTargets;
    for (auto _ : state) benchmark::DoNotOptimize(filter->applyTargetEffect(source, kFaces, record));
}

void BM_MemcpyFloor(benchmark::State& state) {
    const std::size_t bytes = kWidth * 4 * kHeight;
    const std::vector<std::uint8_t> from(bytes, 7);
    copyFrameEachIteration(state, from.data(), bytes);
}

const int registered = [] {
    benchmark::RegisterBenchmark("memcpy-floor", BM_MemcpyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const Case& c : {Case{"mosaic", 0, 0, false}, Case{"mosaic/feather10", 0, 10, false}, Case{"blur20", 1, 0, false},
                          Case{"blur20/feather10", 1, 10, false}, Case{"solid", 2, 0, false}, Case{"text", 3, 0, false},
                          Case{"text/only-targets", 3, 0, true}, Case{"bump", 4, 0, false},
                          Case{"mosaic/only-targets", 0, 0, true}})
        benchmark::RegisterBenchmark(c.name, BM_ApplyTargetEffect, c)->Unit(benchmark::kMillisecond)->UseRealTime();
    return 0;
}();

}  // namespace
