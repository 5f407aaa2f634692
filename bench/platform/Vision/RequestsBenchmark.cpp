// The Vision requests on real 1080p frames: detection, landmarks per face, tracker update per face,
// and the grey picture the trackers read.
// Run with VEXILO_CPU_LEVEL=portable to measure the portable build of the dlib engines against
// the x86-64-v3 one (landmarks about 2.5 times faster on AVX2; the tracker update the same).
#include <benchmark/benchmark.h>

#include <chrono>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ClipFrames.h"
#include "ProcessCpu.h"
#include "Vision/VNDetectFaceLandmarksRequest.h"
#include "Vision/VNDetectFaceRectanglesRequest.h"
#include "Vision/VNImageRequestHandler.h"
#include "Vision/VNSequenceRequestHandler.h"
#include "Vision/VNTrackObjectRequest.h"
#include "Vision/engine/UprightImage.h"

namespace {

constexpr auto kBottomUp = kCGImagePropertyOrientationDownMirrored;

const std::vector<CVPixelBufferRef>& frames() {
    static const auto clip = vision_bench::clipFrames1080p(60);
    return clip;
}

std::shared_ptr<VNFaceObservation> firstFace(const CVPixelBufferRef& frame) {
    auto request = std::make_shared<VNDetectFaceRectanglesRequest>();
    VNImageRequestHandler(frame, kBottomUp, {}).performRequests(std::vector{request}, nullptr);
    if (!request->results() || request->results()->empty()) return nullptr;
    return std::static_pointer_cast<VNFaceObservation>(request->results()->front());
}

void BM_FaceRectangles1080p(benchmark::State& state) {
    if (frames().empty()) return state.SkipWithError("clip missing");
    firstFace(frames()[0]);  // loads the model and fills the network pool
    std::size_t i = 0;
    vision_bench::ProcessCpuCounter processCpu(state);
    for (auto _ : state) {
        auto request = std::make_shared<VNDetectFaceRectanglesRequest>();
        VNImageRequestHandler(frames()[i++ % frames().size()], kBottomUp, {}).performRequests(std::vector{request}, nullptr);
        benchmark::DoNotOptimize(request->results());
    }
}
BENCHMARK(BM_FaceRectangles1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LandmarksPerFace1080p(benchmark::State& state) {
    if (frames().empty()) return state.SkipWithError("clip missing");
    const auto face = firstFace(frames()[10]);
    if (!face) return state.SkipWithError("no face");
    // A detection on another frame: the face's landmarks are worked out on every request, not
    // kept from its own frame's detection.
    firstFace(frames()[11]);
    const auto landmarksOnce = [&] {
        auto request = std::make_shared<VNDetectFaceLandmarksRequest>();
        request->setInputFaceObservations(std::vector{face});
        VNImageRequestHandler(frames()[10], kBottomUp, {}).performRequests(std::vector{request}, nullptr);
    };
    landmarksOnce();  // loads the model
    vision_bench::ProcessCpuCounter processCpu(state);
    for (auto _ : state) {
        auto request = std::make_shared<VNDetectFaceLandmarksRequest>();
        request->setInputFaceObservations(std::vector{face});
        VNImageRequestHandler(frames()[10], kBottomUp, {}).performRequests(std::vector{request}, nullptr);
        benchmark::DoNotOptimize(request->results());
    }
}
BENCHMARK(BM_LandmarksPerFace1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrackerUpdatePerFace1080p(benchmark::State& state) {
    if (frames().size() < 60) return state.SkipWithError("clip missing");
    const auto face = firstFace(frames()[10]);
    if (!face) return state.SkipWithError("no face");
    VNSequenceRequestHandler handler;
    auto request = std::make_shared<VNTrackObjectRequest>(face);
    std::size_t i = 10;
    vision_bench::ProcessCpuCounter processCpu(state);
    for (auto _ : state) {
        handler.performRequests(std::vector{request}, frames()[10 + i++ % 40], kBottomUp, nullptr);
        request->setInputObservation(std::static_pointer_cast<VNDetectedObjectObservation>(request->results()->front()));
    }
}
BENCHMARK(BM_TrackerUpdatePerFace1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grey picture the trackers read, of a bottom-up 1080p frame, against converting the whole
// frame and then flipping it (x_convert_then_flip: this one's time over that).
void BM_GreyOfBottomUpFrame1080p(benchmark::State& state) {
    if (frames().empty()) return state.SkipWithError("clip missing");
    const CVPixelBufferRef& frame = frames()[10];
    CVPixelBufferLockBaseAddress(frame, kCVPixelBufferLock_ReadOnly);
    const cv::Mat stored(int(CVPixelBufferGetHeight(frame)), int(CVPixelBufferGetWidth(frame)), CV_8UC4,
                         CVPixelBufferGetBaseAddress(frame), CVPixelBufferGetBytesPerRow(frame));
    using Clock = std::chrono::steady_clock;
    Clock::duration twoPasses{}, onePass{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            cv::Mat grey, upright;
            cv::cvtColor(stored, grey, cv::COLOR_BGRA2GRAY);
            cv::flip(grey, upright, 0);
            benchmark::DoNotOptimize(upright.data);
        }
        twoPasses += Clock::now() - start;
        start = Clock::now();
        {
            vn::UprightImage image(stored, kBottomUp);
            benchmark::DoNotOptimize(image.gray().data);
        }
        onePass += Clock::now() - start;
    }
    CVPixelBufferUnlockBaseAddress(frame, kCVPixelBufferLock_ReadOnly);
    state.counters["x_convert_then_flip"] =
        std::chrono::duration<double>(onePass) / std::chrono::duration<double>(twoPasses);
}
BENCHMARK(BM_GreyOfBottomUpFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
