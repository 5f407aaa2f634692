// The real engines: face rectangles from the BlazeFace network (revision 3) or the HOG detector
// (older revisions, and in place of the network when its model or runtime cannot be loaded, said
// once on the system log); landmarks from the shape predictor, loaded on first use; correlation
// trackers. The HOG detector, the shape predictor and the trackers come from the dlib engine
// module of this machine (DlibEngineLoader), loaded when first needed.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "Vision/engine/LandmarksAhead.h"
#include "Vision/engine/VNEngines.h"

namespace vn {

class BlazeFaceDetector;
class GrayFaceDetector;
class ShapePredictor;

// An engine made on first use, once; when making it throws, every call throws that again. (An
// exception must not leave std::call_once: under ThreadSanitizer the next call waits for ever.)
template <class Engine>
class MadeOnce {
public:
    template <class Make>
    Engine& get(Make make) {
        std::call_once(once_, [&] {
            try {
                engine_ = make();
            } catch (...) {
                failure_ = std::current_exception();
            }
        });
        if (failure_) std::rethrow_exception(failure_);
        return *engine_;
    }

private:
    std::once_flag once_;
    std::unique_ptr<Engine> engine_;
    std::exception_ptr failure_;
};

class ModelFaceRectangleEngine final : public FaceRectangleEngine {
public:
    // runtimePath: the ONNX Runtime library that runs the model.
    ModelFaceRectangleEngine(std::string modelPath, std::string runtimePath);
    ~ModelFaceRectangleEngine() override;
    std::vector<DetectedFace> detectFaces(UprightImage& image, std::size_t revision, double smallestFace) override;
    void prepare() override;

private:
    BlazeFaceDetector* network();  // null when the model could not be loaded

    std::string modelPath_, runtimePath_;
    std::once_flag networkOnce_;
    std::unique_ptr<BlazeFaceDetector> network_;  // null when the model could not be loaded
    MadeOnce<GrayFaceDetector> hog_;
};

class ModelLandmarkEngine final : public FaceLandmarkEngine {
public:
    explicit ModelLandmarkEngine(std::string modelPath);
    ~ModelLandmarkEngine() override;
    FacePoints68 landmarks(UprightImage& image, const cv::Rect2d& faceBox) override;
    // A detection's faces are worked out together when the first is asked for (LandmarksAhead).
    void expectFaces(const UprightImage& image, std::vector<cv::Rect2d> faceBoxes) override;
    void prepare() override;

private:
    ShapePredictor& predictor();

    std::string modelPath_;
    MadeOnce<ShapePredictor> predictor_;
    LandmarksAhead ahead_;
};

class ModelTrackerEngine final : public ObjectTrackerEngine {
public:
    explicit ModelTrackerEngine(std::shared_ptr<FaceRectangleEngine> faces);
    ~ModelTrackerEngine() override;
    std::unique_ptr<ObjectTracker> startTracking(UprightImage& image, const cv::Rect2d& box) override;

private:
    std::shared_ptr<FaceRectangleEngine> faces_;
    MadeOnce<ObjectTrackerEngine> trackers_;
};

}  // namespace vn
