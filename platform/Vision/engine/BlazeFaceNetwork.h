// The BlazeFace 256x256 full-range face network on ONNX Runtime. Input: a picture of at most
// 256x256, letterboxed. Thread-safe: regions of a frame run in parallel on one instance,
// each on its calling thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Vision/engine/VNEngines.h"

namespace vn {

class BlazeFaceNetwork {
public:
    // How the network takes its picture: three planes (1x3x256x256, the engine's own network) or
    // interleaved pixels (1x256x256x3, the network as published).
    enum class InputLayout { planar, interleaved };

    // modelBytes: the ONNX file's contents; throws EngineError when the runtime cannot be loaded
    // from runtimePath or the network cannot be built.
    BlazeFaceNetwork(const std::string& runtimePath, const std::vector<unsigned char>& modelBytes,
                     InputLayout layout = InputLayout::planar);
    ~BlazeFaceNetwork();

    // Faces in `bgr` (8-bit BGR, neither side above kInputSize; a view is fine) scoring at least
    // minScore, before suppression; tight network boxes in `bgr`'s pixels.
    std::vector<DetectedFace> candidates(const cv::Mat& bgr, float minScore) const;

    static constexpr int kInputSize = 256;
    // A region of `region` size fits the input at this scale (its longer side to kInputSize),
    // at this size (at least one pixel a side).
    static double inputScale(cv::Size region);
    static cv::Size inputSize(cv::Size region);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vn
