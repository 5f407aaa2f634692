// One instance of the BlazeFace 256x256 full-range face network (OpenCV DNN). Not thread-safe:
// use one instance per thread. Input: a region of a frame of any size, letterboxed to 256x256.
#pragma once

#include <memory>
#include <vector>

#include "Vision/engine/VNEngines.h"

namespace vn {

class BlazeFaceNetwork {
public:
    // modelBytes: the ONNX file's contents; throws EngineError when the network cannot be built.
    explicit BlazeFaceNetwork(const std::vector<unsigned char>& modelBytes);
    ~BlazeFaceNetwork();

    // Faces in `region` of `image` scoring at least minScore, before suppression; tight network
    // boxes in pixels relative to the region's corner.
    std::vector<DetectedFace> candidates(UprightImage& image, const cv::Rect& region, float minScore);

    static constexpr int kInputSize = 256;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vn
