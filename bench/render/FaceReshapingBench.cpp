// The compute passes of the image filter on a 1920 × 1080 BGRA frame with one face of about
// 500 × 600 pixels, against a memcpy of the same frame (the floor) in the same run.
#include <benchmark/benchmark.h>

#include "bench/MemcpyFloor.h"
#include <tbb/global_control.h>

#include <cstring>
#include <vector>

#include "Foundation/NSBundle.h"
#include "render/ImageFilter/MetalImageFilter.h"

namespace {

constexpr std::size_t W = 1920, H = 1080;

// A 500 × 600 face at (700, 240) with the points that the passes read where a face has them
// (pupils, brow starts, nose tip, lower lip, jaw); the others spread over the box.
LandmarkPointList face() {
    LandmarkPointList points;
    for (int i = 0; i < 76; ++i) points.push_back({(i * 37 % 100) / 100.0, (i * 53 % 100) / 100.0});
    const std::pair<int, CGPoint> placed[] = {{6, {0.30, 0.62}},  {13, {0.70, 0.62}}, {14, {0.12, 0.75}},
                                              {20, {0.55, 0.76}}, {30, {0.50, 0.42}}, {46, {0.60, 0.20}},
                                              {63, {0.08, 0.30}}, {71, {0.92, 0.30}}};
    for (const auto& [index, p] : placed) points[index] = p;
    for (CGPoint& p : points) p = {700 + p.x * 500, 240 + p.y * 600};
    return points;
}

struct Fixture {
    std::shared_ptr<MetalImageFilter> filter;
    std::shared_ptr<MTLTexture> frame;
    FxMyParaameter_toMetal record;

    Fixture() {
        NSBundle::setMainBundlePath(PLUGIN_BUNDLE);
        filter = MetalImageFilter::make();
        auto d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, W, H, false);
        frame = filter->device()->newTextureWithDescriptor(d);
        for (std::size_t i = 0; i < frame->bytesPerRow() * H; ++i) frame->contents()[i] = static_cast<std::uint8_t>(i * 7);
        record.xr_face_eye = 3.0;
        record.xr_face_jaw = 60.0;
    }
};

void BM_MemcpyFrame(benchmark::State& state) {
    const std::vector<std::uint8_t> in(W * H * 4, 1);
    copyFrameEachIteration(state, in.data(), in.size());
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawMarkPoints(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.filter->drawMarkPoints(f.frame, {face()}));
}
BENCHMARK(BM_DrawMarkPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnlargeEyes(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.filter->enlargeEyes(f.frame, {face()}, f.record));
}
BENCHMARK(BM_EnlargeEyes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SlimFace(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.filter->slimFace(f.frame, {face()}, true, f.record));
}
BENCHMARK(BM_SlimFace)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the render runs per face: eyes, jaw side true, jaw side false; the argument caps the
// worker threads (scaling).
void BM_FaceReshaping(benchmark::State& state) {
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    Fixture f;
    for (auto _ : state) {
        auto eyes = f.filter->enlargeEyes(f.frame, {face()}, f.record);
        auto jaw = f.filter->slimFace(eyes, {face()}, true, f.record);
        benchmark::DoNotOptimize(f.filter->slimFace(jaw, {face()}, false, f.record));
    }
}
BENCHMARK(BM_FaceReshaping)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
