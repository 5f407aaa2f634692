#include "Vision/engine/SmallFaceTiles.h"

#include <algorithm>
#include <cmath>

namespace vn {
namespace {

constexpr double kTileShare = 0.4;    // tile side / longer frame side
constexpr double kMinOverlap = 0.25;  // of the tile side
constexpr double kEdgeMargin = 0.02;  // of the tile side
constexpr int kLargeFrame = 1024;     // longer side

// Tile origins along one axis: evenly spread, overlapping by at least kMinOverlap.
std::vector<int> origins(int length, int side) {
    if (length <= side) return {0};
    const double stride = side * (1 - kMinOverlap);
    const int count = int(std::ceil((length - side) / stride)) + 1;
    std::vector<int> at;
    for (int i = 0; i < count; ++i) at.push_back(int(std::lround(double(length - side) * i / (count - 1))));
    return at;
}

}  // namespace

std::vector<cv::Rect> smallFaceTiles(cv::Size frame) {
    const int longer = std::max(frame.width, frame.height);
    if (longer <= kLargeFrame) return {};
    const int side = int(std::lround(kTileShare * longer));
    std::vector<cv::Rect> tiles;
    for (int y : origins(frame.height, side))
        for (int x : origins(frame.width, side))
            tiles.emplace_back(cv::Rect(x, y, side, side) & cv::Rect(0, 0, frame.width, frame.height));
    return tiles;
}

bool cutByTileEdge(const cv::Rect2d& box, const cv::Rect& tile, cv::Size frame) {
    const double margin = kEdgeMargin * std::max(tile.width, tile.height);
    return (tile.x > 0 && box.x < margin) || (tile.y > 0 && box.y < margin) ||
           (tile.x + tile.width < frame.width && box.x + box.width > tile.width - margin) ||
           (tile.y + tile.height < frame.height && box.y + box.height > tile.height - margin);
}

}  // namespace vn
