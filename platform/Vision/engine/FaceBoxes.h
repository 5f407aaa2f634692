// Face boxes of the different detectors, brought to one shape. The landmark box is the box the
// 68-point shape predictor was trained on (eyebrows to chin); the platform box is what requests
// report: square around the whole face, forehead included, so that the disc inscribed in it
// covers the face. All rectangles are in upright image pixels, y down.
#pragma once

#include <opencv2/core/types.hpp>

namespace vn {

cv::Rect2d landmarkBoxFromBlazeFace(const cv::Rect2d& networkBox);
cv::Rect2d landmarkBoxFromHog(const cv::Rect2d& hogBox);
cv::Rect2d platformBoxFromLandmarkBox(const cv::Rect2d& landmarkBox);
cv::Rect2d landmarkBoxFromPlatformBox(const cv::Rect2d& platformBox);

}  // namespace vn
