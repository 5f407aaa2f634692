#include "render/SurfacePixelFormat.h"

#include "Foundation/NSLog.h"

MTLPixelFormat surfacePixelFormat(const FxImageTile& tile) {
    const OSType code = tile.ioSurface() ? tile.ioSurface()->pixelFormat() : 0;
    switch (code) {
    case kIOSurfacePixelFormat_BGRA: return MTLPixelFormatBGRA8Unorm;
    case kIOSurfacePixelFormat_RGfA: return MTLPixelFormatRGBA32Float;
    default:
        NSLog(stringWithFormat("Got an unexpected pixel format in the IOSurface: 0x%08x", code));
        return MTLPixelFormatRGBA16Float;
    }
}
