// A tile of an image that the host hands to the plug-in: where the whole image lies and which
// part of it this tile holds, both in pixels of the host's y-up image space.
#pragma once

#include "Foundation/NSObject.h"
#include "FxPlug/FxTypes.h"

class FxImageTile : public NSObject {
public:
    FxImageTile(FxRect imagePixelBounds, FxRect tilePixelBounds)
        : imagePixelBounds_(imagePixelBounds), tilePixelBounds_(tilePixelBounds) {}

    FxRect imagePixelBounds() const { return imagePixelBounds_; }
    FxRect tilePixelBounds() const { return tilePixelBounds_; }

private:
    FxRect imagePixelBounds_;
    FxRect tilePixelBounds_;
};
