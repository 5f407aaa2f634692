// Face rectangles from the BlazeFace network: the whole picture (the frame less any letterbox
// bars), plus small-face tiles on pictures too large to show it the smallest face asked for, in
// parallel on one network; merged by weighted suppression. Thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Vision/engine/VNEngines.h"

namespace vn {

class BlazeFaceNetwork;

class BlazeFaceDetector {
public:
    // Throws EngineError when the model file cannot be read or built, or the runtime at
    // runtimePath cannot be loaded.
    BlazeFaceDetector(const std::string& modelPath, const std::string& runtimePath);
    ~BlazeFaceDetector();

    // Platform-shaped face boxes, best first: every face from `smallestFace` pixels up.
    std::vector<DetectedFace> detect(UprightImage& image, double smallestFace);

private:
    std::unique_ptr<BlazeFaceNetwork> network_;
};

}  // namespace vn
