// The face network alone on one 1080p frame: one forward, and the small-face regions (whole frame
// + tiles, shrunk to the network's size beforehand) in parallel on the one network, or one region
// after another. Each forward runs on its calling thread.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tbb/parallel_for.h>

#include "ClipFrames.h"
#include "ProcessCpu.h"
#include "Vision/engine/BlazeFaceNetwork.h"
#include "Vision/engine/ModelPaths.h"
#include "Vision/engine/SmallFaceTiles.h"

namespace {

std::vector<unsigned char> modelBytes() {
    std::ifstream file(vn::faceModelPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

const cv::Mat& frame1080p() {
    static const cv::Mat frame = [] {
        const auto clip = vision_bench::clipFrames1080p(11);
        if (clip.size() < 11) return cv::Mat();
        CVPixelBufferLockBaseAddress(clip[10], kCVPixelBufferLock_ReadOnly);
        cv::Mat bgr;
        cv::cvtColor(cv::Mat(1080, 1920, CV_8UC4, CVPixelBufferGetBaseAddress(clip[10]), CVPixelBufferGetBytesPerRow(clip[10])),
                     bgr, cv::COLOR_BGRA2BGR);
        CVPixelBufferUnlockBaseAddress(clip[10], kCVPixelBufferLock_ReadOnly);
        cv::flip(bgr, bgr, 0);
        return bgr;
    }();
    return frame;
}

// A region of the frame shrunk to the network's size, as the detector feeds it.
cv::Mat networkInput(vn::UprightImage& image, const cv::Rect& region) {
    return image.region(region, 3, vn::BlazeFaceNetwork::inputSize(region.size()));
}

// The whole frame and every small-face tile.
std::vector<cv::Rect> smallFaceRegions(cv::Size frame) {
    std::vector<cv::Rect> regions{cv::Rect({}, frame)};
    for (const cv::Rect& tile : vn::smallFaceTiles(frame)) regions.push_back(tile);
    return regions;
}

std::vector<cv::Mat> smallFaceInputs() {
    vn::UprightImage image(frame1080p());
    std::vector<cv::Mat> inputs;
    for (const cv::Rect& region : smallFaceRegions(image.size())) inputs.push_back(networkInput(image, region));
    return inputs;
}

void BM_NetworkForward(benchmark::State& state) {
    if (frame1080p().empty()) return state.SkipWithError("clip missing");
    const vn::BlazeFaceNetwork net(vn::faceRuntimePath(), modelBytes());
    vision_bench::ProcessCpuCounter processCpu(state);
    vn::UprightImage image(frame1080p());
    const cv::Mat input = networkInput(image, cv::Rect({}, image.size()));
    for (auto _ : state) benchmark::DoNotOptimize(net.candidates(input, 0.6f));
}
BENCHMARK(BM_NetworkForward)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every small-face region in parallel on the one network.
void BM_SmallFaceRegions(benchmark::State& state) {
    if (frame1080p().empty()) return state.SkipWithError("clip missing");
    const auto regions = smallFaceInputs();
    const vn::BlazeFaceNetwork net(vn::faceRuntimePath(), modelBytes());
    vision_bench::ProcessCpuCounter processCpu(state);
    for (auto _ : state)
        tbb::parallel_for(std::size_t{0}, regions.size(),
                          [&](std::size_t i) { benchmark::DoNotOptimize(net.candidates(regions[i], 0.6f)); });
}
BENCHMARK(BM_SmallFaceRegions)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same regions one after another on the calling thread.
void BM_SmallFaceRegionsOneAtATime(benchmark::State& state) {
    if (frame1080p().empty()) return state.SkipWithError("clip missing");
    const auto regions = smallFaceInputs();
    const vn::BlazeFaceNetwork net(vn::faceRuntimePath(), modelBytes());
    vision_bench::ProcessCpuCounter processCpu(state);
    for (auto _ : state)
        for (const cv::Mat& region : regions) benchmark::DoNotOptimize(net.candidates(region, 0.6f));
}
BENCHMARK(BM_SmallFaceRegionsOneAtATime)->Unit(benchmark::kMillisecond)->UseRealTime();

// The network inputs of every small-face region, made one after another from a stored frame as
// a video hands it over (BGRA, bottom-up), as the detector makes them.
void BM_SmallFaceRegionInputs(benchmark::State& state) {
    const auto clip = vision_bench::clipFrames1080p(11);
    if (clip.size() < 11) return state.SkipWithError("clip missing");
    CVPixelBufferLockBaseAddress(clip[10], kCVPixelBufferLock_ReadOnly);
    const cv::Mat stored(1080, 1920, CV_8UC4, CVPixelBufferGetBaseAddress(clip[10]), CVPixelBufferGetBytesPerRow(clip[10]));
    const std::vector<cv::Rect> regions = smallFaceRegions(stored.size());
    vision_bench::ProcessCpuCounter processCpu(state);
    for (auto _ : state) {
        vn::UprightImage image(stored, kCGImagePropertyOrientationDownMirrored);
        for (const cv::Rect& region : regions) benchmark::DoNotOptimize(networkInput(image, region));
    }
    CVPixelBufferUnlockBaseAddress(clip[10], kCVPixelBufferLock_ReadOnly);
}
BENCHMARK(BM_SmallFaceRegionInputs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
