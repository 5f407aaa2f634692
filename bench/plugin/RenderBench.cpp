// State request + render of a 1920x1080 BGRA tile with three recorded faces, per render type,
// beside a memcpy of the same frame (the floor). Each render benchmark also copies the frame
// once per iteration, outside its clock, and prints render time ÷ copy time as x_memcpy.
// Frames are opaque, as decoded video is; bump_translucent shows the bump lens over a frame
// with alpha below 1, where the covering pass cannot hand the untouched source on.
#include <benchmark/benchmark.h>

#include "bench/MemcpyFloor.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Foundation/NSBundle.h"
#include "host/core/EffectSession.h"
#include "plugin/AnalysisCodecs.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr FxRect kFrame{0, 0, kWidth, kHeight};

std::shared_ptr<FxImageTile> makeTile(bool patterned, std::uint8_t alpha = 255) {
    IOSurfaceProperties props;
    props.width = kWidth;
    props.height = kHeight;
    auto surface = IOSurface::make(props);
    if (patterned)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = surface->rowAddress(static_cast<std::size_t>(y)) + 4 * x;
                // Premultiplied: no colour above the alpha.
                p[0] = std::min(static_cast<std::uint8_t>(x), alpha);
                p[1] = std::min(static_cast<std::uint8_t>(y), alpha);
                p[2] = std::min(static_cast<std::uint8_t>(x ^ y), alpha);
                p[3] = alpha;
            }
    return std::make_shared<FxImageTile>(kFrame, kFrame, surface, MTLCreateSystemDefaultDevice()->registryID());
}

// One recorded frame with three faces and their 76 landmark points each.
PlistValue threeFaceAnalysis() {
    const std::vector<double> faces = {0.15, 0.30, 0.12, 0.22, 0.45, 0.40, 0.15, 0.27, 0.72, 0.25, 0.10, 0.18};
    std::vector<double> points;
    for (int face = 0; face < 3; ++face)
        for (int k = 0; k < 76; ++k) {
            points.push_back(0.15 + 0.7 * (k % 9) / 8.0);
            points.push_back(0.15 + 0.7 * (k / 9) / 8.0);
        }
    const CMTime start = kCMTimeZero;
    NSData times(sizeof start);
    std::memcpy(times.data(), &start, sizeof start);
    return PlistValue(NSDictionary{
        {"Frame Duration", PlistValue(CMTimeCopyAsDictionary(CMTimeMake(1, 30)))},
        {"Analysis Data", PlistValue(times)},
        {"Number of Analyzed Frames", PlistValue(1)},
        {"Face_list", PlistValue(dataFromArray(faces))},
        {"Face_s_list", PlistValue(dataFromArray(std::vector<std::int64_t>{12}))},
        {"Face_all_list", PlistValue(dataFromArray(points))},
        {"Face_all_s_list", PlistValue(dataFromArray(std::vector<std::int64_t>{static_cast<std::int64_t>(points.size())}))},
        {"Face_version", PlistValue(1)}});
}

struct Setting {
    std::int32_t renderType;
    bool markers;
    std::uint8_t alpha = 255;
};

void BM_StateAndRender(benchmark::State& state, Setting setting) {
    NSBundle::setMainBundlePath(VEXILO_PLUGIN_BUNDLE);
    std::string error;
    auto session = EffectSession::create("VexiloPlugIn", &error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto& store = session->parameters();
    store.setValue(1000, ParameterValue::customValue(threeFaceAnalysis()), kCMTimeZero);
    store.setValue(1503, ParameterValue::number(setting.renderType), kCMTimeZero);
    store.setValue(2000, ParameterValue::number(setting.markers ? 1 : 0), kCMTimeZero);
    store.setValue(2001, ParameterValue::number(2.0), kCMTimeZero);
    store.setValue(2002, ParameterValue::number(40.0), kCMTimeZero);
    auto* effect = dynamic_cast<FxTileableEffect*>(session->principal().get());
    const auto source = makeTile(true, setting.alpha), destination = makeTile(false);
    const std::size_t frameBytes = source->ioSurface()->allocationSize();
    std::vector<std::uint8_t> copy(frameBytes);
    using Clock = std::chrono::steady_clock;
    Clock::duration renderTime{}, copyTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::optional<NSData> block;
        session->pluginState(&block, kCMTimeZero, kFxQuality_HIGH, &error);
        effect->renderDestinationImage(destination, {source}, block, kCMTimeZero, nullptr);
        const auto t1 = Clock::now();
        state.PauseTiming();
        std::memcpy(copy.data(), source->ioSurface()->baseAddress(), frameBytes);
        benchmark::ClobberMemory();
        copyTime += Clock::now() - t1;
        state.ResumeTiming();
        renderTime += t1 - t0;
    }
    state.counters["x_memcpy"] = std::chrono::duration<double>(renderTime) / std::chrono::duration<double>(copyTime);
}

void BM_MemcpyFloor(benchmark::State& state) {
    const std::vector<std::uint8_t> from(std::size_t{kWidth} * kHeight * 4, 1);
    copyFrameEachIteration(state, from.data(), from.size());
}

}  // namespace

BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StateAndRender, mosaic, Setting{0, false})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StateAndRender, blur, Setting{1, false})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StateAndRender, solid, Setting{2, false})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StateAndRender, text, Setting{3, false})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StateAndRender, bump, Setting{4, false})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StateAndRender, reshape, Setting{5, false})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StateAndRender, mosaic_markers, Setting{0, true})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StateAndRender, bump_translucent, Setting{4, false, 200})->Unit(benchmark::kMillisecond)->UseRealTime();
