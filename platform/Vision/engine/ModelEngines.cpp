#include "Vision/engine/ModelEngines.h"

#include "Foundation/NSLog.h"
#include "Vision/engine/BlazeFaceDetector.h"
#include "Vision/engine/DlibEngines.h"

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
    std::call_once(hogOnce_, [this] { hog_ = std::make_unique<HogFaceDetector>(); });
    return hog_->detect(image.gray());
}

ModelLandmarkEngine::ModelLandmarkEngine(std::string modelPath) : modelPath_(std::move(modelPath)) {}
ModelLandmarkEngine::~ModelLandmarkEngine() = default;

FacePoints68 ModelLandmarkEngine::landmarks(UprightImage& image, const cv::Rect2d& faceBox) {
    std::call_once(once_, [this] {
        try {
            predictor_ = std::make_unique<ShapePredictorLandmarks>(modelPath_);
        } catch (const EngineError& e) {
            loadError_ = e.what();
            NSLog(std::string("Vision: ") + loadError_);
        }
    });
    if (!predictor_) throw EngineError(loadError_, 15);
    return predictor_->landmarks(image, faceBox);
}

}  // namespace vn
