// Face boxes of the different detectors, brought to one shape. The landmark box is the box the
// 68-point shape predictor was trained on: the HOG detector's square, about brows to chin. The
// platform box is what requests report: a square whose inscribed disc, the render's default
// cover, hides the whole face, forehead to chin and ear to ear. All rectangles are in upright
// image pixels, y down.
#pragma once

#include <opencv2/core/types.hpp>

#include "Vision/engine/VNEngines.h"

namespace vn {

cv::Rect2d landmarkBoxFromNetworkBox(const cv::Rect2d& networkBox);
cv::Rect2d platformBoxFromLandmarkBox(const cv::Rect2d& landmarkBox);
cv::Rect2d landmarkBoxFromPlatformBox(const cv::Rect2d& platformBox);

}  // namespace vn
