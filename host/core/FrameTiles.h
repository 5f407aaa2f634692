// Frames between the video library's layout and the plug-in's tiles: a tile covers the whole
// frame, on a 'BGRA' surface whose row 0 is the bottom of the picture (y up). Frames stored top
// down are flipped on the way in and, when asked for, on the way out.
#pragma once

#include <cstdint>
#include <memory>

#include "FxPlug/FxImageTile.h"
#include "host/video/VideoFrame.h"

// A new tile with the frame's pixels, for the device with that registry ID.
std::shared_ptr<FxImageTile> tileFromFrame(const VideoFrame& frame, std::uint64_t deviceRegistryID);
// A zeroed tile of the frame's size, for the effect to render into.
std::shared_ptr<FxImageTile> blankTileLike(const VideoFrame& frame, std::uint64_t deviceRegistryID);
// The tile's pixels into *frame in the given row order (frame resized to the tile). NO when the
// tile has no 'BGRA' surface of its image's size.
bool copyTileToFrame(const FxImageTile& tile, RowOrder order, VideoFrame* frame);
