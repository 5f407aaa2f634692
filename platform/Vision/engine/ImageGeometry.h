// Between the engines' pixels (upright image, y down) and the platform's normalized
// coordinates (0-1, origin at the lower left).
#pragma once

#include <opencv2/core/types.hpp>

#include "CoreGraphics/CGGeometry.h"

namespace vn {

CGRect normalizedRect(const cv::Rect2d& pixels, cv::Size image);
cv::Rect2d pixelRect(const CGRect& normalized, cv::Size image);
// A pixel point relative to a pixel box: 0-1 across the box, y up.
CGPoint pointInBox(const cv::Point2d& pixel, const cv::Rect2d& box);

}  // namespace vn
