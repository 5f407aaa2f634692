// Small-face mode: the network finds faces reliably from about 14 of its 256 input pixels, so on
// a frame whose longer side exceeds 256 * 20 / 14 pixels a 20-pixel face is too small for it in
// the whole frame. Such frames are also read in overlapping square tiles of that side, and again
// in tiles of twice the side, and so on while a tile is clearly smaller than the frame: each level's
// overlap holds whole every face too small for the next coarser level, so every face from 20
// pixels up is whole in some region where the network sees it at 14 pixels or more; a level keeps
// only the faces it is there for, so large faces come from the coarse passes. What sets
// the tiles is the smallest face to find, not the size of the frame: 38 tiles at 1080p, 150 at
// 2160p, none up to 365 pixels.
#pragma once

#include <vector>

#include <opencv2/core/types.hpp>

#include "Vision/engine/VNEngines.h"

namespace vn {

// The tiles that find every face from `smallestFace` pixels up (the sizes above are for 20).
std::vector<cv::Rect> smallFaceTiles(cv::Size frame, double smallestFace = kSmallestFaceToFind);

// Whether a face found at `box` (tile pixels) in `tile` is left to another region: one cut off by
// a tile edge that is not a frame edge is found whole in a neighbouring tile, a coarser level or
// the whole frame; one larger than the faces the tile's level is for, by a coarser level or the
// whole frame.
bool leftToOtherRegions(const cv::Rect2d& box, const cv::Rect& tile, cv::Size frame);

}  // namespace vn
