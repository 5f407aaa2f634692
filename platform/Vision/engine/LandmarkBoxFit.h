// The landmark box (the HOG detector's box, on which the shape predictor was trained) read from
// the predictor's first answer on another box. A linear fit, made by least squares on annotated
// photographs (bench/platform/Vision/LandmarkBoxFitting.cpp), of the HOG box's centre and log
// side against the means of 12 point groups and the box the first answer came from, all in the
// frame of the points' extent. It follows turned and tilted faces, where a fixed margin around
// the points misses.
#pragma once

#include <array>

#include <opencv2/core/types.hpp>

#include "Vision/engine/VNEngines.h"

namespace vn {

constexpr int kLandmarkBoxInputs = 28;  // 12 group means (x, y), the given box (3), a constant
using LandmarkBoxInputs = std::array<double, kLandmarkBoxInputs>;
using LandmarkBoxOutputs = std::array<double, 3>;  // centre x, centre y, log side

// points: the predictor's answer on `givenBox`.
LandmarkBoxInputs landmarkBoxInputs(const FacePoints68& points, const cv::Rect2d& givenBox);
// What the fit predicts for a face whose landmark box is `landmarkBox`.
LandmarkBoxOutputs landmarkBoxOutputs(const FacePoints68& points, const cv::Rect2d& landmarkBox);
cv::Rect2d landmarkBoxFromFirstAnswer(const FacePoints68& points, const cv::Rect2d& givenBox);

}  // namespace vn
