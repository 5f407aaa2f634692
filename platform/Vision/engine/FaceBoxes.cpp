#include "Vision/engine/FaceBoxes.h"

namespace vn {
namespace {

// Measured with the shape predictor on BlazeFace and HOG detections (messi5.jpg, Megamind.avi):
// the predictor wants 1.07x the network's box; HOG boxes sit about 6% of their height lower.
constexpr double kBlazeToLandmark = 1.07;
constexpr double kHogRaise = 0.06;
// In landmark-box units the face runs from about -0.22 (hairline, a third of the face above the
// brows) to 1.0 (chin), centred at 0.39; a square 1.3 boxes wide leaves a small margin.
constexpr double kPlatformSide = 1.3;
constexpr double kPlatformCentreY = 0.39;

}  // namespace

cv::Rect2d landmarkBoxFromBlazeFace(const cv::Rect2d& b) {
    const double w = b.width * kBlazeToLandmark, h = b.height * kBlazeToLandmark;
    return {b.x + (b.width - w) / 2, b.y + (b.height - h) / 2, w, h};
}

cv::Rect2d landmarkBoxFromHog(const cv::Rect2d& b) { return {b.x, b.y - kHogRaise * b.height, b.width, b.height}; }

cv::Rect2d platformBoxFromLandmarkBox(const cv::Rect2d& d) {
    const double w = d.width * kPlatformSide, h = d.height * kPlatformSide;
    const double cx = d.x + d.width / 2, cy = d.y + kPlatformCentreY * d.height;
    return {cx - w / 2, cy - h / 2, w, h};
}

cv::Rect2d landmarkBoxFromPlatformBox(const cv::Rect2d& p) {
    const double w = p.width / kPlatformSide, h = p.height / kPlatformSide;
    const double cx = p.x + p.width / 2, cy = p.y + p.height / 2;
    return {cx - w / 2, cy - kPlatformCentreY * h, w, h};
}

}  // namespace vn
