// The 76-point constellation from the 68-point annotation, in the same pixel space.
// Order: left eye (m36-41), left pupil (their mean), right eye (m42-47), right pupil, left and
// right eyebrows (m17-21, m22-26, each resampled to 6 points along the line, ends kept), nose
// (m27-29, m31, m30, m32-35: the tip lands on index 30, where the render passes look for it),
// nose crest (m27-30), outer lips (m48-59), inner lips (m60-67), face contour (m0-16).
#pragma once

#include <array>

#include "Vision/engine/VNEngines.h"

namespace vn {

using FacePoints76 = std::array<cv::Point2d, 76>;

FacePoints76 constellationFrom68(const FacePoints68& m);

}  // namespace vn
