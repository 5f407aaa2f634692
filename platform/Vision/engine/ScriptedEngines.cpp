#include "Vision/engine/ScriptedEngines.h"

#include <cmath>

#include "Vision/engine/FaceBoxes.h"
#include "Vision/engine/ImageGeometry.h"

namespace vn {

void ScriptedFaces::answer(std::vector<CGRect> faces, float confidence) {
    std::lock_guard lock(mutex_);
    script_.push_back({std::move(faces), confidence, std::nullopt});
}

void ScriptedFaces::fail(std::string message) {
    std::lock_guard lock(mutex_);
    script_.push_back({{}, 0, std::move(message)});
}

std::vector<DetectedFace> ScriptedFaces::detectFaces(UprightImage& image, std::size_t revision, double) {
    ++calls_;
    lastRevision_ = revision;
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        if (!script_.empty()) {
            last_ = script_.front();
            script_.pop_front();
        }
        answer = last_;
    }
    if (answer.failure) throw EngineError(*answer.failure);
    std::vector<DetectedFace> faces;
    for (const CGRect& r : answer.faces) faces.push_back({pixelRect(r, image.size()), answer.confidence});
    return faces;
}

void ScriptedLandmarks::setFailure(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

std::set<CGImagePropertyOrientation> ScriptedLandmarks::orientations() {
    std::lock_guard lock(mutex_);
    return orientations_;
}

std::vector<cv::Rect2d> ScriptedLandmarks::askedBoxes() {
    std::lock_guard lock(mutex_);
    return asked_;
}

std::vector<cv::Rect2d> ScriptedLandmarks::expectedBoxes() {
    std::lock_guard lock(mutex_);
    return expected_;
}

void ScriptedLandmarks::expectFaces(const UprightImage&, std::vector<cv::Rect2d> faceBoxes) {
    std::lock_guard lock(mutex_);
    expected_ = std::move(faceBoxes);
}

FacePoints68 ScriptedLandmarks::landmarks(UprightImage& image, const cv::Rect2d& faceBox) {
    ++calls_;
    {
        std::lock_guard lock(mutex_);
        orientations_.insert(image.orientation());
        asked_.push_back(faceBox);
        if (failure_) throw EngineError(*failure_);
    }
    // A rough frontal face in landmark-box units: jaw on a half ellipse, brows, nose, eyes, mouth.
    const cv::Rect2d d = landmarkBoxFromPlatformBox(faceBox);
    const auto at = [&](double u, double v) { return cv::Point2d(d.x + u * d.width, d.y + v * d.height); };
    FacePoints68 m;
    for (int i = 0; i <= 16; ++i) {
        const double a = M_PI * i / 16;
        m[std::size_t(i)] = at(0.5 - 0.45 * std::cos(a), 0.3 + 0.7 * std::sin(a));
    }
    for (int i = 0; i < 5; ++i) m[std::size_t(17 + i)] = at(0.15 + 0.07 * i, 0.2), m[std::size_t(22 + i)] = at(0.57 + 0.07 * i, 0.2);
    for (int i = 0; i < 4; ++i) m[std::size_t(27 + i)] = at(0.5, 0.35 + 0.08 * i);
    for (int i = 0; i < 5; ++i) m[std::size_t(31 + i)] = at(0.4 + 0.05 * i, 0.68);
    for (int i = 0; i < 6; ++i) {
        const double a = M_PI * i / 3;
        m[std::size_t(36 + i)] = at(0.3 + 0.08 * std::cos(a + M_PI), 0.38 + 0.03 * std::sin(a));
        m[std::size_t(42 + i)] = at(0.7 + 0.08 * std::cos(a + M_PI), 0.38 + 0.03 * std::sin(a));
    }
    for (int i = 0; i < 12; ++i) {
        const double a = M_PI * i / 6;
        m[std::size_t(48 + i)] = at(0.5 - 0.15 * std::cos(a), 0.82 - 0.06 * std::sin(a));
    }
    for (int i = 0; i < 8; ++i) {
        const double a = M_PI * i / 4;
        m[std::size_t(60 + i)] = at(0.5 - 0.1 * std::cos(a), 0.82 - 0.03 * std::sin(a));
    }
    return m;
}

void ScriptedTrackers::setDefaultScript(Script script) {
    std::lock_guard lock(mutex_);
    defaultScript_ = std::move(script);
}

void ScriptedTrackers::setScriptForBoxAt(double originX, Script script) {
    std::lock_guard lock(mutex_);
    scripts_[originX] = std::move(script);
}

namespace {

class ScriptedTracker final : public ObjectTracker {
public:
    ScriptedTracker(cv::Rect2d box, ScriptedTrackers::Script script, std::shared_ptr<std::atomic<int>> updates)
        : box_(box), script_(std::move(script)), updates_(std::move(updates)) {}

    TrackStep update(UprightImage&) override {
        ++*updates_;
        const std::optional<float> step = script_.empty() ? std::optional<float>(1.0f)
                                                          : script_[std::min(next_++, script_.size() - 1)];
        if (!step) throw EngineError("scripted tracker failure");
        return {box_, *step};
    }

private:
    cv::Rect2d box_;
    ScriptedTrackers::Script script_;
    std::size_t next_ = 0;
    std::shared_ptr<std::atomic<int>> updates_;
};

}  // namespace

std::unique_ptr<ObjectTracker> ScriptedTrackers::startTracking(UprightImage& image, const cv::Rect2d& box) {
    ++started_;
    const double originX = normalizedRect(box, image.size()).origin.x;
    std::lock_guard lock(mutex_);
    Script script = defaultScript_;
    for (const auto& [x, s] : scripts_)
        if (std::fabs(x - originX) < 0.01) script = s;
    return std::make_unique<ScriptedTracker>(box, std::move(script), updates_);
}

}  // namespace vn
