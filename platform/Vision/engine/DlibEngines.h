// The engines built on dlib: the HOG frontal face detector (fallback face rectangles), the
// 68-point shape predictor and the correlation tracker. dlib stays inside DlibEngines.cpp, which
// is built only into the dlib engine modules (DlibEngineModule.h), optimised in every build type.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Vision/engine/DlibEngineModule.h"
#include "Vision/engine/VNEngines.h"

namespace vn {

// Platform-shaped face boxes; thread-safe (each scan borrows a detector copy from a pool).
class HogFaceDetector final : public GrayFaceDetector {
public:
    HogFaceDetector();
    ~HogFaceDetector() override;
    std::vector<DetectedFace> detect(const cv::Mat& gray) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// faceBox is a platform box; the predictor runs on the matching landmark box.
class ShapePredictorLandmarks final : public ShapePredictor {
public:
    // Throws EngineError when the model cannot be read.
    explicit ShapePredictorLandmarks(const std::string& modelPath);
    ~ShapePredictorLandmarks() override;
    FacePoints68 landmarks(UprightImage& image, const cv::Rect2d& faceBox) override;
    FacePoints68 landmarks(UprightImage& image, const cv::Rect2d& faceBox, std::vector<cv::Rect>& read) override;
    FacePoints68 landmarksInLandmarkBox(UprightImage& image, const cv::Rect2d& landmarkBox) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Trackers that follow a face with dlib's correlation tracker. When the tracker's own reading
// is in doubt (see TrackerConfidence), `faces` looks at the region around the box: a face there
// restarts the tracker on it, none ends the track.
class CorrelationTrackerEngine final : public ObjectTrackerEngine {
public:
    explicit CorrelationTrackerEngine(std::shared_ptr<FaceRectangleEngine> faces);
    std::unique_ptr<ObjectTracker> startTracking(UprightImage& image, const cv::Rect2d& box) override;

private:
    std::shared_ptr<FaceRectangleEngine> faces_;
};

}  // namespace vn
