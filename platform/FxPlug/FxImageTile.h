// A tile of an image that the host hands to the plug-in: where the whole image lies and which
// part of it this tile holds, both in pixels of the host's y-up image space, and the surface that
// holds the tile's pixels (row 0 at the bottom) on the GPU with registry ID deviceRegistryID.
#pragma once

#include <cstdint>
#include <memory>

#include "Foundation/NSObject.h"
#include "FxPlug/FxTypes.h"
#include "IOSurface/IOSurface.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLTexture.h"

class FxImageTile : public NSObject {
public:
    FxImageTile(FxRect imagePixelBounds, FxRect tilePixelBounds)
        : imagePixelBounds_(imagePixelBounds), tilePixelBounds_(tilePixelBounds) {}
    FxImageTile(FxRect imagePixelBounds, FxRect tilePixelBounds, std::shared_ptr<IOSurface> ioSurface,
                std::uint64_t deviceRegistryID)
        : imagePixelBounds_(imagePixelBounds),
          tilePixelBounds_(tilePixelBounds),
          ioSurface_(std::move(ioSurface)),
          deviceRegistryID_(deviceRegistryID) {}

    FxRect imagePixelBounds() const { return imagePixelBounds_; }
    FxRect tilePixelBounds() const { return tilePixelBounds_; }
    const std::shared_ptr<IOSurface>& ioSurface() const { return ioSurface_; }
    std::uint64_t deviceRegistryID() const { return deviceRegistryID_; }

    // A texture over the tile's surface (the same pixels) for device, usable for shader reads,
    // writes and as a render target. Nothing without a device or surface, or when the surface's
    // format is not 'BGRA', 'RGhA' or 'RGfA'.
    std::shared_ptr<MTLTexture> metalTextureForDevice(const std::shared_ptr<MTLDevice>& device) const {
        if (!device || !ioSurface_) return nullptr;
        MTLPixelFormat format = MTLPixelFormatInvalid;
        switch (ioSurface_->pixelFormat()) {
        case kIOSurfacePixelFormat_BGRA: format = MTLPixelFormatBGRA8Unorm; break;
        case kIOSurfacePixelFormat_RGhA: format = MTLPixelFormatRGBA16Float; break;
        case kIOSurfacePixelFormat_RGfA: format = MTLPixelFormatRGBA32Float; break;
        default: return nullptr;
        }
        auto descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, ioSurface_->width(),
                                                                                   ioSurface_->height(), false);
        descriptor.usage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget;
        return device->newTextureWithDescriptor(descriptor, ioSurface_, 0);
    }

private:
    FxRect imagePixelBounds_;
    FxRect tilePixelBounds_;
    std::shared_ptr<IOSurface> ioSurface_;
    std::uint64_t deviceRegistryID_ = 0;
};
