#include "Vision/engine/ModelEngines.h"

#include "Foundation/NSLog.h"
#include "Vision/engine/BlazeFaceDetector.h"
#include "Vision/engine/DlibEngineLoader.h"

namespace vn {

ModelFaceRectangleEngine::ModelFaceRectangleEngine(std::string modelPath, std::string runtimePath)
    : modelPath_(std::move(modelPath)), runtimePath_(std::move(runtimePath)) {}
ModelFaceRectangleEngine::~ModelFaceRectangleEngine() = default;

std::vector<DetectedFace> ModelFaceRectangleEngine::detectFaces(UprightImage& image, std::size_t revision,
                                                                double smallestFace) {
    if (revision >= 3) {
        std::call_once(networkOnce_, [this] {
            try {
                network_ = std::make_unique<BlazeFaceDetector>(modelPath_, runtimePath_);
            } catch (const EngineError& e) {
                NSLog(std::string("Vision: ") + e.what() + "; face rectangles fall back to the HOG detector");
            }
        });
        if (network_) return network_->detect(image, smallestFace);
    }
    return hog_.get([] { return dlibEngines().hogFaceDetector(); }).detect(image.gray());
}

ModelLandmarkEngine::ModelLandmarkEngine(std::string modelPath) : modelPath_(std::move(modelPath)) {}
ModelLandmarkEngine::~ModelLandmarkEngine() = default;

FacePoints68 ModelLandmarkEngine::landmarks(UprightImage& image, const cv::Rect2d& faceBox) {
    return predictor_
        .get([this] {
            try {
                return dlibEngines().shapePredictor(modelPath_);
            } catch (const EngineError& e) {
                NSLog(std::string("Vision: ") + e.what());
                throw EngineError(e.what(), 15);
            }
        })
        .landmarks(image, faceBox);
}

ModelTrackerEngine::ModelTrackerEngine(std::shared_ptr<FaceRectangleEngine> faces) : faces_(std::move(faces)) {}
ModelTrackerEngine::~ModelTrackerEngine() = default;

std::unique_ptr<ObjectTracker> ModelTrackerEngine::startTracking(UprightImage& image, const cv::Rect2d& box) {
    return trackers_.get([this] { return dlibEngines().correlationTracker(faces_); }).startTracking(image, box);
}

}  // namespace vn
