// The Metal pixel format of a host tile's surface.
#pragma once

#include "FxPlug/FxImageTile.h"
#include "Metal/MTLTypes.h"

// 'BGRA' gives 80, 'RGfA' 125; any other code (and a tile without a surface, read as code 0) is
// logged as unexpected and gives 115.
MTLPixelFormat surfacePixelFormat(const FxImageTile& tile);
