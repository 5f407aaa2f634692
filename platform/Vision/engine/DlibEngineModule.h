// What a dlib engine module hands its loader. The dlib engines are built twice, as two modules of
// the same sources: one portable, one for x86-64-v3 (AVX2, FMA), and the loader picks the one the
// machine runs (DlibEngineLoader). Each module keeps its code to itself (hidden symbols, bound
// inside the module) and exports one C entry, kDlibEngineEntry, that returns its factory. The
// objects it makes stay valid for the whole process: a loaded module is never unloaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "Vision/engine/VNEngines.h"

namespace vn {

// Platform-shaped face boxes on a grey picture.
class GrayFaceDetector {
public:
    virtual ~GrayFaceDetector() = default;
    virtual std::vector<DetectedFace> detect(const cv::Mat& gray) = 0;
};

// The 68-point shape predictor: `landmarks` of a platform face box, or one answer on a box of the
// predictor's own convention (FaceBoxes.h).
class ShapePredictor : public FaceLandmarkEngine {
public:
    using FaceLandmarkEngine::landmarks;
    // As `landmarks`, adding to `read` the upright rects of every pixel the answer read.
    virtual FacePoints68 landmarks(UprightImage& image, const cv::Rect2d& faceBox, std::vector<cv::Rect>& read) = 0;
    virtual FacePoints68 landmarksInLandmarkBox(UprightImage& image, const cv::Rect2d& landmarkBox) = 0;
};

class DlibEngineFactory {
public:
    // The HOG frontal face detector.
    virtual std::unique_ptr<GrayFaceDetector> hogFaceDetector() const = 0;
    // Throws EngineError when the model cannot be read.
    virtual std::unique_ptr<ShapePredictor> shapePredictor(const std::string& modelPath) const = 0;
    // Correlation trackers that ask `faces` when a track is in doubt.
    virtual std::unique_ptr<ObjectTrackerEngine> correlationTracker(std::shared_ptr<FaceRectangleEngine> faces) const = 0;

protected:
    ~DlibEngineFactory() = default;
};

// The entry's name carries the interface's version: a module of another version has none.
inline constexpr const char* kDlibEngineEntry = "vx_dlib_engines_2";
using DlibEngineEntry = const DlibEngineFactory* (*)();

}  // namespace vn
