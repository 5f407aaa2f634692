// Where the recorded faces land in a destination tile: target rectangles and landmark point
// lists in tile pixels (y up), from normalized face boxes and box-relative landmark points.
#pragma once

#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "FxPlug/FxTypes.h"

inline constexpr std::size_t kLandmarkPointsPerFace = 76;

struct TileGeometry {
    double W = 0, H = 0;    // image size
    double ox = 0, oy = 0;  // tile offset within the image
};

TileGeometry tileGeometry(FxRect imageBounds, FxRect tileBounds);

// One rectangle per whole group of four values (x, y, width, height), shifted by offset.
std::vector<CGRect> targetRectangles(const std::vector<double>& faceValues, const TileGeometry& g, CGPoint offset);

// Runs of 76 points; list i is placed in rectangle i when that rectangle exists.
std::vector<std::vector<CGPoint>> landmarkPointLists(const std::vector<double>& landmarkValues,
                                                     const std::vector<CGRect>& rectangles);
