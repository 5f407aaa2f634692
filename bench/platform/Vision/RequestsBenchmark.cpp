// The Vision requests on real 1080p frames: detection, landmarks per face and the landmark pass
// over a group photo, tracker update per face, and the grey picture the trackers read.
// Run with VEXILO_CPU_LEVEL=portable to measure the portable build of the dlib engines against
// the x86-64-v3 one (landmarks about 2.5 times faster on AVX2; the tracker update the same).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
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

std::vector<std::shared_ptr<VNFaceObservation>> facesIn(const CVPixelBufferRef& frame) {
    auto request = std::make_shared<VNDetectFaceRectanglesRequest>();
    VNImageRequestHandler(frame, kBottomUp, {}).performRequests(std::vector{request}, nullptr);
    std::vector<std::shared_ptr<VNFaceObservation>> faces;
    for (const auto& found : request->results().value_or(std::vector<std::shared_ptr<VNObservation>>{}))
        faces.push_back(std::static_pointer_cast<VNFaceObservation>(found));
    return faces;
}

std::shared_ptr<VNFaceObservation> firstFace(const CVPixelBufferRef& frame) {
    const auto faces = facesIn(frame);
    return faces.empty() ? nullptr : faces.front();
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

// The landmark pass over a group photo in a 1080p frame as the analysis runs it: after the
// detection, one call a face, each repeating the faces before it. x_nothing_kept: its time over
// that of the same calls after a detection on another frame, so no face is kept from the detection.
void BM_LandmarkPassGroupPhoto1080p(benchmark::State& state) {
    const cv::Mat photo = cv::imread(VEXILO_TEST_DATA "/group-photo/three-friends.jpg", cv::IMREAD_COLOR);
    if (photo.empty()) return state.SkipWithError("photo missing");
    cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar::all(0)), scaled;
    const double scale = std::min(1920.0 / photo.cols, 1080.0 / photo.rows);
    cv::resize(photo, scaled, cv::Size(), scale, scale, cv::INTER_AREA);
    scaled.copyTo(frame(cv::Rect((frame.cols - scaled.cols) / 2, (frame.rows - scaled.rows) / 2, scaled.cols, scaled.rows)));
    const CVPixelBufferRef group = vision_bench::bottomUpBuffer(frame);
    const CVPixelBufferRef elsewhere = vision_bench::bottomUpBuffer(cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(128)));
    const auto faces = facesIn(group);
    if (faces.size() < 2) return state.SkipWithError("faces missing");
    const auto pass = [&] {
        for (std::size_t upTo = 1; upTo <= faces.size(); ++upTo) {
            std::vector<std::shared_ptr<VNRequest>> requests;
            for (std::size_t i = 0; i < upTo; ++i) {
                auto request = std::make_shared<VNDetectFaceLandmarksRequest>();
                request->setInputFaceObservations(std::vector{VNFaceObservation::observationWithBoundingBox(faces[i]->boundingBox())});
                requests.push_back(request);
            }
            VNImageRequestHandler(group, kBottomUp, {}).performRequests(requests, nullptr);
        }
    };
    pass();  // loads the model
    using Clock = std::chrono::steady_clock;
    Clock::duration kept{}, nothingKept{};
    for (auto _ : state) {
        facesIn(group);
        auto start = Clock::now();
        pass();
        kept += Clock::now() - start;
        facesIn(elsewhere);
        start = Clock::now();
        pass();
        nothingKept += Clock::now() - start;
    }
    state.counters["faces"] = double(faces.size());
    state.counters["x_nothing_kept"] = std::chrono::duration<double>(kept) / std::chrono::duration<double>(nothingKept);
}
BENCHMARK(BM_LandmarkPassGroupPhoto1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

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
