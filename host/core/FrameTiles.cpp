#include "host/core/FrameTiles.h"

#include <cstring>

namespace {
FxRect boundsOf(const VideoFrame& frame) { return FxRect{0, 0, frame.width, frame.height}; }

IOSurfaceProperties surfacePropertiesOf(const VideoFrame& frame) {
    IOSurfaceProperties p;
    p.width = static_cast<std::size_t>(frame.width);
    p.height = static_cast<std::size_t>(frame.height);
    p.pixelFormat = kIOSurfacePixelFormat_BGRA;
    return p;
}

// The frame's storage row that holds the picture row `fromBottom`.
int storageRow(RowOrder order, int height, int fromBottom) {
    return order == RowOrder::BottomUp ? fromBottom : height - 1 - fromBottom;
}
}  // namespace

std::shared_ptr<FxImageTile> tileFromFrame(const VideoFrame& frame, std::uint64_t deviceRegistryID) {
    // Every row is copied in below: no zero-fill first.
    auto surface = IOSurface::makeForOverwrite(surfacePropertiesOf(frame));
    if (!surface) return nullptr;
    for (int r = 0; r < frame.height; ++r)
        std::memcpy(surface->rowAddress(r), frame.row(storageRow(frame.rowOrder, frame.height, r)),
                    frame.bytesPerRow());
    return std::make_shared<FxImageTile>(boundsOf(frame), boundsOf(frame), std::move(surface), deviceRegistryID);
}

std::shared_ptr<FxImageTile> blankTileLike(const VideoFrame& frame, std::uint64_t deviceRegistryID) {
    auto surface = IOSurface::make(surfacePropertiesOf(frame));
    if (!surface) return nullptr;
    return std::make_shared<FxImageTile>(boundsOf(frame), boundsOf(frame), std::move(surface), deviceRegistryID);
}

bool copyTileToFrame(const FxImageTile& tile, RowOrder order, VideoFrame* frame) {
    const auto& surface = tile.ioSurface();
    const FxRect bounds = tile.imagePixelBounds();
    const int width = bounds.right - bounds.left;
    const int height = bounds.top - bounds.bottom;
    if (!frame || !surface || surface->pixelFormat() != kIOSurfacePixelFormat_BGRA || width <= 0 || height <= 0 ||
        surface->width() != static_cast<std::size_t>(width) || surface->height() != static_cast<std::size_t>(height))
        return false;
    frame->resize(width, height);
    frame->rowOrder = order;
    for (int r = 0; r < height; ++r)
        std::memcpy(frame->row(storageRow(order, height, r)), surface->rowAddress(r), frame->bytesPerRow());
    return true;
}
