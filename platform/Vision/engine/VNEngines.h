// The engines behind the Vision requests, and the seam that lets tests replace them.
// Rectangles and points are in pixels of the upright image, y down. Every engine may be called
// from several threads at once; one ObjectTracker is used by one thread at a time. Engines
// report failure by throwing EngineError, or EnginesUnavailable when they cannot run at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

#include "Vision/engine/UprightImage.h"

namespace vn {

// code: the Vision error code the request fails with (3, operation failed, unless said).
// Thrown out of the dlib engine modules too: default visibility keeps it one type for `catch`.
struct __attribute__((visibility("default"))) EngineError : std::runtime_error {
    explicit EngineError(const std::string& message, std::int64_t errorCode = 3)
        : std::runtime_error(message), code(errorCode) {}
    std::int64_t code;
};

// The engines cannot run at all: their code is missing or cannot be loaded. Not one request's
// failure, so the perform call does not turn it into a request's error; it escapes the call.
struct __attribute__((visibility("default"))) EnginesUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DetectedFace {
    cv::Rect2d box;  // shaped like the platform's face boxes: brow to chin, cheek to cheek, forehead room
    float confidence = 1;
};

// The common 68-point annotation, in image pixels.
using FacePoints68 = std::array<cv::Point2d, 68>;

struct TrackStep {
    cv::Rect2d box;
    float confidence = 0;  // 0-1; a track is worth keeping while above 0.3
};

// The narrowest face a face-rectangles request finds, in pixels.
constexpr double kSmallestFaceToFind = 20;

class FaceRectangleEngine {
public:
    virtual ~FaceRectangleEngine() = default;
    // revision: the face-rectangles request revision (3 the neural detector, 1 and 2 the older one).
    // smallestFace: the narrowest face (pixels) the caller needs; the neural detector spends less
    // where it need not look for smaller faces, and may still report some.
    virtual std::vector<DetectedFace> detectFaces(UprightImage& image, std::size_t revision, double smallestFace) = 0;
    // Reads what the engine needs now, so the first request does not wait for it. A failure is
    // kept for that request to report (and may be thrown here too).
    virtual void prepare() {}
};

class FaceLandmarkEngine {
public:
    virtual ~FaceLandmarkEngine() = default;
    virtual FacePoints68 landmarks(UprightImage& image, const cv::Rect2d& faceBox) = 0;
    // The faces a detection just found on `image`, whose landmarks may be asked for next: an engine
    // may work them out together when the first is.
    virtual void expectFaces(const UprightImage& /*image*/, std::vector<cv::Rect2d> /*faceBoxes*/) {}
    // As FaceRectangleEngine::prepare.
    virtual void prepare() {}
};

class ObjectTracker {
public:
    virtual ~ObjectTracker() = default;
    virtual TrackStep update(UprightImage& image) = 0;
};

class ObjectTrackerEngine {
public:
    virtual ~ObjectTrackerEngine() = default;
    // A tracker that follows the object inside `box` of `image` from then on.
    virtual std::unique_ptr<ObjectTracker> startTracking(UprightImage& image, const cv::Rect2d& box) = 0;
};

struct Engines {
    std::shared_ptr<FaceRectangleEngine> faces;
    std::shared_ptr<FaceLandmarkEngine> landmarks;
    std::shared_ptr<ObjectTrackerEngine> trackers;
};

// The engines requests run on: the real models unless a test installed others.
Engines currentEngines();
// Replaces the engines for the whole process (tests); members left null stay the real ones.
// Returns the engines installed before.
Engines installEngines(Engines engines);
// The real engines (made on first use).
Engines realEngines();

// Installs engines for one scope and puts the previous ones back at its end.
class ScopedEngines {
public:
    explicit ScopedEngines(Engines engines) : previous_(installEngines(std::move(engines))) {}
    ~ScopedEngines() { installEngines(previous_); }
    ScopedEngines(const ScopedEngines&) = delete;
    ScopedEngines& operator=(const ScopedEngines&) = delete;

private:
    Engines previous_;
};

}  // namespace vn
