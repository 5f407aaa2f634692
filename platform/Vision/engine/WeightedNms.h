// Weighted non-maximum suppression: each group of boxes overlapping the best remaining one by more
// than the IoU threshold becomes one box, the score-weighted mean of the group, with the best score.
#pragma once

#include <vector>

#include "Vision/engine/VNEngines.h"

namespace vn {

double intersectionOverUnion(const cv::Rect2d& a, const cv::Rect2d& b);
std::vector<DetectedFace> weightedNonMaxSuppression(std::vector<DetectedFace> candidates, double iouThreshold);
// Drops faces lying more than half inside a better-scoring face (a part of a face seen as a
// face, mostly in a tile); `faces` best first, as suppression leaves them.
std::vector<DetectedFace> dropContainedFaces(std::vector<DetectedFace> faces);

}  // namespace vn
