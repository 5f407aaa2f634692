#include "Vision/engine/ModelEngines.h"

#include "Foundation/NSLog.h"
#include "Vision/engine/BlazeFaceDetector.h"
#include "Vision/engine/DlibEngineLoader.h"

namespace vn {

ModelFaceRectangleEngine::ModelFaceRectangleEngine(std::string modelPath, std::string runtimePath)
    : modelPath_(std::move(modelPath)), runtimePath_(std::move(runtimePath)) {}
ModelFaceRectangleEngine::~ModelFaceRectangleEngine() = default;

std::vector<DetectedFace> ModelFaceRectangleEngine::detectFaces(UprightImage& image, std::size_t revision) {
    if (revision >= 3) {
        std::call_once(networkOnce_, [this] {
            try {
                network_ = std::make_unique<BlazeFaceDetector>(modelPath_, runtimePath_);
            } catch (const EngineError& e) {
                NSLog(std::string("Vision: ") + e.what() + "; face rectangles fall back to the HOG detector");
            }
        });
        if (network_) return network_->detect(image);
    }
    std::call_once(hogOnce_, [this] { hog_ = dlibEngines().hogFaceDetector(); });
    return hog_->detect(image.gray());
}

ModelLandmarkEngine::ModelLandmarkEngine(std::string modelPath) : modelPath_(std::move(modelPath)) {}
ModelLandmarkEngine::~ModelLandmarkEngine() = default;

FacePoints68 ModelLandmarkEngine::landmarks(UprightImage& image, const cv::Rect2d& faceBox) {
    std::call_once(once_, [this] {
        try {
            predictor_ = dlibEngines().shapePredictor(modelPath_);
        } catch (const EngineError& e) {
            loadError_ = e.what();
            NSLog(std::string("Vision: ") + loadError_);
        }
    });
    if (!predictor_) throw EngineError(loadError_, 15);
    return predictor_->landmarks(image, faceBox);
}

ModelTrackerEngine::ModelTrackerEngine(std::shared_ptr<FaceRectangleEngine> faces) : faces_(std::move(faces)) {}
ModelTrackerEngine::~ModelTrackerEngine() = default;

std::unique_ptr<ObjectTracker> ModelTrackerEngine::startTracking(UprightImage& image, const cv::Rect2d& box) {
    // A module that cannot be loaded fails this start (EnginesUnavailable) and is tried again on the next.
    std::call_once(once_, [this] { trackers_ = dlibEngines().correlationTracker(faces_); });
    return trackers_->startTracking(image, box);
}

}  // namespace vn
