// Test seam: engines that answer from a script instead of models, so every path of code above
// Vision can be driven deterministically. Boxes are given in the platform's normalized
// coordinates. Each engine counts its calls. Install with vn::ScopedEngines.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "Vision/engine/VNEngines.h"

namespace vn {

// Each call takes the next scripted answer; when the script runs out, the last answer repeats
// (no faces when nothing was scripted).
class ScriptedFaces final : public FaceRectangleEngine {
public:
    void answer(std::vector<CGRect> faces, float confidence = 0.9f);
    void fail(std::string message);
    int calls() const { return calls_; }
    std::size_t lastRevision() const { return lastRevision_; }

    std::vector<DetectedFace> detectFaces(UprightImage& image, std::size_t revision, double smallestFace) override;

private:
    struct Answer {
        std::vector<CGRect> faces;
        float confidence = 0;
        std::optional<std::string> failure;
    };
    std::mutex mutex_;
    std::deque<Answer> script_;
    Answer last_;
    std::atomic<int> calls_{0};
    std::atomic<std::size_t> lastRevision_{0};
};

// 68 points laid out like a face in whatever box it is given; fails while told to. Keeps the
// orientations of the frames it was asked about, the boxes it was asked for and the last faces
// it was told to expect.
class ScriptedLandmarks final : public FaceLandmarkEngine {
public:
    void setFailure(std::optional<std::string> message);
    int calls() const { return calls_; }
    std::set<CGImagePropertyOrientation> orientations();
    std::vector<cv::Rect2d> askedBoxes();
    std::vector<cv::Rect2d> expectedBoxes();

    FacePoints68 landmarks(UprightImage& image, const cv::Rect2d& faceBox) override;
    void expectFaces(const UprightImage& image, std::vector<cv::Rect2d> faceBoxes) override;

private:
    std::mutex mutex_;
    std::optional<std::string> failure_;
    std::set<CGImagePropertyOrientation> orientations_;
    std::vector<cv::Rect2d> asked_, expected_;
    std::atomic<int> calls_{0};
};

// Trackers that stay on their start box and report scripted confidences, update by update.
// A tracker started on a box whose normalized origin x is within 0.01 of a scripted key follows
// that key's script, any other the default script; an empty step (nullopt) makes the update fail.
// Past the end of a script its last step repeats (confidence 1 when nothing was scripted).
class ScriptedTrackers final : public ObjectTrackerEngine {
public:
    using Script = std::vector<std::optional<float>>;
    void setDefaultScript(Script script);
    void setScriptForBoxAt(double originX, Script script);
    int started() const { return started_; }
    int updates() const { return *updates_; }

    std::unique_ptr<ObjectTracker> startTracking(UprightImage& image, const cv::Rect2d& box) override;

private:
    std::mutex mutex_;
    Script defaultScript_;
    std::map<double, Script> scripts_;
    std::atomic<int> started_{0};
    std::shared_ptr<std::atomic<int>> updates_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace vn
