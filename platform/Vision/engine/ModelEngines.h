// The real engines: face rectangles from the BlazeFace network (revision 3) or the HOG detector
// (older revisions, and in place of the network when its model or runtime cannot be loaded, said
// once on the system log); landmarks from the shape predictor, loaded on first use; correlation
// trackers. The HOG detector, the shape predictor and the trackers come from the dlib engine
// module of this machine (DlibEngineLoader), loaded when first needed.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Vision/engine/VNEngines.h"

namespace vn {

class BlazeFaceDetector;
class GrayFaceDetector;

class ModelFaceRectangleEngine final : public FaceRectangleEngine {
public:
    // runtimePath: the ONNX Runtime library that runs the model.
    ModelFaceRectangleEngine(std::string modelPath, std::string runtimePath);
    ~ModelFaceRectangleEngine() override;
    std::vector<DetectedFace> detectFaces(UprightImage& image, std::size_t revision) override;

private:
    std::string modelPath_, runtimePath_;
    std::once_flag networkOnce_, hogOnce_;
    std::unique_ptr<BlazeFaceDetector> network_;  // null when the model could not be loaded
    std::unique_ptr<GrayFaceDetector> hog_;
};

class ModelLandmarkEngine final : public FaceLandmarkEngine {
public:
    explicit ModelLandmarkEngine(std::string modelPath);
    ~ModelLandmarkEngine() override;
    FacePoints68 landmarks(UprightImage& image, const cv::Rect2d& faceBox) override;

private:
    std::string modelPath_;
    std::once_flag once_;
    std::unique_ptr<FaceLandmarkEngine> predictor_;
    std::string loadError_;
};

class ModelTrackerEngine final : public ObjectTrackerEngine {
public:
    explicit ModelTrackerEngine(std::shared_ptr<FaceRectangleEngine> faces);
    ~ModelTrackerEngine() override;
    std::unique_ptr<ObjectTracker> startTracking(UprightImage& image, const cv::Rect2d& box) override;

private:
    std::shared_ptr<FaceRectangleEngine> faces_;
    std::once_flag once_;
    std::unique_ptr<ObjectTrackerEngine> trackers_;
};

}  // namespace vn
