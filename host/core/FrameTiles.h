// Frames between the decoder's layout (row 0 at the top) and the plug-in's tiles (row 0 at the
// bottom of the picture, y up): the host flips on the way in and on the way out.
#pragma once

#include <memory>

#include "FxPlug/FxImageTile.h"
#include "host/core/FrameSource.h"

// A new tile over the whole frame with the frame's pixels, bottom row first.
std::shared_ptr<FxImageTile> tileFromFrame(const VideoFrame& frame);
// An empty tile of the frame's size, for the effect to render into.
std::shared_ptr<FxImageTile> blankTileLike(const VideoFrame& frame);
// The tile's pixels into *frame (same size), top row first. NO when the sizes differ.
bool copyTileToFrame(const FxImageTile& tile, VideoFrame* frame);
