// Whole strategies over a 1080p clip (frames per second = items per second; fps_x_goal is the
// rate over the one the analysis is meant to reach, where there is one).
#include <benchmark/benchmark.h>

#include <chrono>

#include "ClipFrames.h"
#include "ProcessCpu.h"
#include "vision/My_Vision.h"

namespace {

const std::vector<CVPixelBufferRef>& frames() {
    static const auto clip = vision_bench::clipFrames1080p(90);
    return clip;
}

struct CountingDelegate : My_VisionDelegate {
    std::size_t faces = 0;
    void visionDidOutput(const std::vector<std::shared_ptr<VNFaceObservation>>& o, CMTime) override { faces += o.size(); }
};

using Strategy = void (My_Vision::*)(const CVPixelBufferRef&, CMTime, CGImagePropertyOrientation);

// One iteration analyses the whole clip with a fresh detector.
void analyseClip(benchmark::State& state, Strategy strategy, SB_type_enum type, double goalFps = 0) {
    if (frames().empty()) return state.SkipWithError("clip missing");
    // The models load once per process (about a second), the landmark model on the first face it
    // is asked for: a frame with faces loads them all, and the figure is the analysis itself.
    My_Vision::make(SB_type_enum::faceLandmarks)->detectPerFrame(frames()[frames().size() / 2], kCMTimeZero,
                                                                kCGImagePropertyOrientationDownMirrored);
    auto delegate = std::make_shared<CountingDelegate>();
    vision_bench::ProcessCpuCounter processCpu(state);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto vision = My_Vision::make(type);
        vision->delegate = delegate;
        for (std::size_t i = 0; i < frames().size(); ++i)
            ((*vision).*strategy)(frames()[i], CMTimeMake(CMTimeValue(i), 30), kCGImagePropertyOrientationDownMirrored);
        vision->delegate.reset();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * frames().size()));
    state.counters["faces/frame"] = double(delegate->faces) / double(state.iterations() * frames().size());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (goalFps > 0)
        state.counters["fps_x_goal"] = double(state.iterations() * frames().size()) / elapsed.count() / goalFps;
}

void BM_DetectAndTrackClip1080p(benchmark::State& state) {
    analyseClip(state, &My_Vision::detectAndTrack, SB_type_enum::face, 120);
}
BENCHMARK(BM_DetectAndTrackClip1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectAndTrackLandmarksClip1080p(benchmark::State& state) {
    analyseClip(state, &My_Vision::detectAndTrack, SB_type_enum::faceLandmarks);
}
BENCHMARK(BM_DetectAndTrackLandmarksClip1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectPerFrameClip1080p(benchmark::State& state) {
    analyseClip(state, &My_Vision::detectPerFrame, SB_type_enum::face);
}
BENCHMARK(BM_DetectPerFrameClip1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectPerFrameLandmarksClip1080p(benchmark::State& state) {
    analyseClip(state, &My_Vision::detectPerFrame, SB_type_enum::faceLandmarks, 60);
}
BENCHMARK(BM_DetectPerFrameLandmarksClip1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
