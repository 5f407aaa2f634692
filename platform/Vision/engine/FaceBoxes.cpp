#include "Vision/engine/FaceBoxes.h"

#include <algorithm>

namespace vn {
namespace {

// Measured on annotated photographs (bench/platform/Vision/FaceSetBenchmark, 600 faces):
// the HOG detector's box is a square 1.06 times the mean side of the 68 points' extent, centred
// 0.09 of that mean side above the extent's centre; the network's box is a square about 0.96 of
// it, centred 0.03 of its own side lower. A disc on the network box's centre, 1.8 network boxes
// wide, covers at least 90% of 99% of the faces (forehead included) and the whole of 9 in 10.
constexpr double kNetworkToLandmarkSide = 1.04;
constexpr double kNetworkToLandmarkRaise = 0.03;
constexpr double kPlatformSide = 1.8 / kNetworkToLandmarkSide;         // in landmark boxes
constexpr double kPlatformLower = kNetworkToLandmarkRaise / kNetworkToLandmarkSide;  // in landmark boxes

cv::Rect2d square(cv::Point2d centre, double side) { return {centre.x - side / 2, centre.y - side / 2, side, side}; }
cv::Point2d centre(const cv::Rect2d& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

}  // namespace

cv::Rect2d landmarkBoxFromNetworkBox(const cv::Rect2d& n) {
    const double side = std::max(n.width, n.height);
    return square(centre(n) - cv::Point2d(0, kNetworkToLandmarkRaise * side), kNetworkToLandmarkSide * side);
}

cv::Rect2d platformBoxFromLandmarkBox(const cv::Rect2d& d) {
    return square(centre(d) + cv::Point2d(0, kPlatformLower * d.height), kPlatformSide * d.height);
}

cv::Rect2d landmarkBoxFromPlatformBox(const cv::Rect2d& p) {
    const double side = p.height / kPlatformSide;
    return square(centre(p) - cv::Point2d(0, kPlatformLower * side), side);
}

}  // namespace vn
