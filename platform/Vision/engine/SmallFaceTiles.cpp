#include "Vision/engine/SmallFaceTiles.h"

#include <algorithm>
#include <cmath>

#include "Vision/engine/BlazeFaceNetwork.h"

namespace vn {
namespace {

// Network input pixels: below about 11 the network misses most faces, and up to 14 it still
// misses some (measured on the face set: faces of 20-40 px found 96.3% with 11, 97.9% with 14).
constexpr double kSmallestNetworkFace = 14;
constexpr double kMinOverlap = 0.25;  // of the tile side
// A level reports faces up to this many times the smallest face that the next coarser level finds:
// larger ones are that level's, and a tile shows them mostly as parts of larger faces or textures.
constexpr double kLevelFaceRange = 2;
constexpr double kEdgeMargin = 0.02;  // of the tile side
// A coarser level of tiles whose side is close to the frame's longer side sees faces barely smaller
// than the whole frame does: it would cost forwards and find nothing the finer level and the whole
// frame miss. The finest level is there whenever the whole frame is too coarse for the smallest face.
constexpr double kMinLevelGain = 1.25;

// Tile origins along one axis: evenly spread, overlapping by at least `overlap`.
std::vector<int> origins(int length, int side, double overlap) {
    if (length <= side) return {0};
    const double stride = side - overlap;
    const int count = int(std::ceil((length - side) / stride)) + 1;
    std::vector<int> at;
    for (int i = 0; i < count; ++i) at.push_back(int(std::lround(double(length - side) * i / (count - 1))));
    return at;
}

// Whether tiles of `side` are a level of their own; the finest level's side is `finest`.
bool isLevel(double side, double finest, int longer) { return side * (side > finest ? kMinLevelGain : 1) < longer; }

// The smallest face that the level above tiles of `side` (or the whole frame) finds.
double coarserSmallest(double side, double finest, int longer) {
    return kSmallestNetworkFace * (isLevel(2 * side, finest, longer) ? 2 * side : double(longer)) /
           BlazeFaceNetwork::kInputSize;
}

}  // namespace

std::vector<cv::Rect> smallFaceTiles(cv::Size frame, double smallestFace) {
    const int longer = std::max(frame.width, frame.height);
    const double finest = BlazeFaceNetwork::kInputSize * smallestFace / kSmallestNetworkFace;
    std::vector<cv::Rect> tiles;
    for (double side = finest; isLevel(side, finest, longer); side *= 2) {
        // The smallest face that the next coarser level (or the whole picture) finds must fit
        // whole in this level's overlap, with room to spare.
        const double overlap =
            std::min(0.5 * side, std::max(kMinOverlap * side, 1.25 * coarserSmallest(side, finest, longer)));
        const int s = int(side);
        for (int y : origins(frame.height, s, overlap))
            for (int x : origins(frame.width, s, overlap))
                tiles.emplace_back(cv::Rect(x, y, s, s) & cv::Rect(0, 0, frame.width, frame.height));
    }
    return tiles;
}

bool leftToOtherRegions(const cv::Rect2d& box, const cv::Rect& tile, cv::Size frame) {
    const double side = std::max(tile.width, tile.height);
    // The range is set by the next doubling even where that level is left out: the whole frame
    // then finds faces from below its smallest.
    const double doubled = kSmallestNetworkFace * std::min(2 * side, double(std::max(frame.width, frame.height)));
    if (box.width > kLevelFaceRange * doubled / BlazeFaceNetwork::kInputSize) return true;
    const double margin = kEdgeMargin * side;
    return (tile.x > 0 && box.x < margin) || (tile.y > 0 && box.y < margin) ||
           (tile.x + tile.width < frame.width && box.x + box.width > tile.width - margin) ||
           (tile.y + tile.height < frame.height && box.y + box.height > tile.height - margin);
}

}  // namespace vn
