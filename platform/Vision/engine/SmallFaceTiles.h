// Small-face mode: overlapping square tiles, each 0.4 of the frame's longer side, so a face of
// 3-4% of the frame width still spans ~20 network pixels. Used on large frames (longer side
// above 1024: 7 network runs instead of 1); smaller frames get no tiles.
#pragma once

#include <vector>

#include <opencv2/core/types.hpp>

namespace vn {

std::vector<cv::Rect> smallFaceTiles(cv::Size frame);

// Whether `box` (tile pixels) reaches within a margin of a tile edge that is not a frame edge:
// such a face is cut off here and is found whole in a neighbouring tile or the whole frame.
bool cutByTileEdge(const cv::Rect2d& box, const cv::Rect& tile, cv::Size frame);

}  // namespace vn
