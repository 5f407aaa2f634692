#include "Vision/engine/ModelEngines.h"

#include "Foundation/NSLog.h"
#include "Vision/engine/BlazeFaceDetector.h"
#include "Vision/engine/DlibEngineLoader.h"

namespace vn {

ModelFaceRectangleEngine::ModelFaceRectangleEngine(std::string modelPath, std::string runtimePath)
    : modelPath_(std::move(modelPath)), runtimePath_(std::move(runtimePath)) {}
ModelFaceRectangleEngine::~ModelFaceRectangleEngine() = default;

BlazeFaceDetector* ModelFaceRectangleEngine::network() {
    std::call_once(networkOnce_, [this] {
        try {
            network_ = std::make_unique<BlazeFaceDetector>(modelPath_, runtimePath_);
        } catch (const EngineError& e) {
            NSLog(std::string("Vision: ") + e.what() + "; face rectangles fall back to the HOG detector");
        }
    });
    return network_.get();
}

void ModelFaceRectangleEngine::prepare() { network(); }

std::vector<DetectedFace> ModelFaceRectangleEngine::detectFaces(UprightImage& image, std::size_t revision,
                                                                double smallestFace) {
    if (revision >= 3)
        if (BlazeFaceDetector* detector = network()) return detector->detect(image, smallestFace);
    return hog_.get([] { return dlibEngines().hogFaceDetector(); }).detect(image.gray());
}

ModelLandmarkEngine::ModelLandmarkEngine(std::string modelPath)
    : modelPath_(std::move(modelPath)),
      ahead_([this](UprightImage& image, const cv::Rect2d& faceBox, std::vector<cv::Rect>& read) {
          return predictor().landmarks(image, faceBox, read);
      }) {}
ModelLandmarkEngine::~ModelLandmarkEngine() = default;

ShapePredictor& ModelLandmarkEngine::predictor() {
    return predictor_.get([this] {
        try {
            return dlibEngines().shapePredictor(modelPath_);
        } catch (const EngineError& e) {
            NSLog(std::string("Vision: ") + e.what());
            throw EngineError(e.what(), 15);
        }
    });
}

void ModelLandmarkEngine::prepare() { predictor(); }

FacePoints68 ModelLandmarkEngine::landmarks(UprightImage& image, const cv::Rect2d& faceBox) {
    return ahead_.landmarks(image, faceBox);
}

void ModelLandmarkEngine::expectFaces(const UprightImage& image, std::vector<cv::Rect2d> faceBoxes) {
    ahead_.expect(image, std::move(faceBoxes));
}

ModelTrackerEngine::ModelTrackerEngine(std::shared_ptr<FaceRectangleEngine> faces) : faces_(std::move(faces)) {}
ModelTrackerEngine::~ModelTrackerEngine() = default;

std::unique_ptr<ObjectTracker> ModelTrackerEngine::startTracking(UprightImage& image, const cv::Rect2d& box) {
    return trackers_.get([this] { return dlibEngines().correlationTracker(faces_); }).startTracking(image, box);
}

}  // namespace vn
