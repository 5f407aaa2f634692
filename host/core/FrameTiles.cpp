#include "host/core/FrameTiles.h"

namespace {
FxRect boundsOf(const VideoFrame& frame) { return FxRect{0, 0, frame.width, frame.height}; }
}  // namespace

std::shared_ptr<FxImageTile> tileFromFrame(const VideoFrame& frame) {
    return std::make_shared<FxImageTile>(boundsOf(frame), boundsOf(frame));
}

std::shared_ptr<FxImageTile> blankTileLike(const VideoFrame& frame) {
    return std::make_shared<FxImageTile>(boundsOf(frame), boundsOf(frame));
}

bool copyTileToFrame(const FxImageTile& tile, VideoFrame* frame) {
    return frame && tile.imagePixelBounds() == boundsOf(*frame);
}
