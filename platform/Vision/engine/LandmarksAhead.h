// Landmarks of a detection's faces worked out together. The landmark pass asks for a frame's faces
// one call at a time, each call repeating the faces before it: n faces cost n(n+1)/2 answers, one
// call after another, each call leaving most cores idle. Told the faces a detection found
// (`expect`), the first call that asks for one of them on the same picture works them all out side
// by side; each answer is kept with a digest of the pixels it read and handed out again only while
// those pixels are unchanged, so a buffer written again, or another picture in the same memory,
// gets answers of its own. Thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Vision/engine/VNEngines.h"

namespace vn {

class LandmarksAhead {
public:
    // The landmarks of a face box, adding to `read` the upright rects of every pixel they read.
    using Answer = std::function<FacePoints68(UprightImage&, const cv::Rect2d&, std::vector<cv::Rect>& read)>;

    explicit LandmarksAhead(Answer answer);
    ~LandmarksAhead();

    // The faces landmarks may next be asked for, on `image`; replaces those told before.
    void expect(const UprightImage& image, std::vector<cv::Rect2d> faceBoxes);
    // The landmarks of `faceBox`: kept ones where they apply, else answered now.
    FacePoints68 landmarks(UprightImage& image, const cv::Rect2d& faceBox);

private:
    struct Batch;
    Answer answer_;
    std::mutex mutex_;
    std::shared_ptr<Batch> batch_;
};

}  // namespace vn
