// 2D textures in host memory, made by a device or over an IOSurface (sharing its memory).
// Row 0 is the bottom of the picture. Pixels may be read and written from any thread; the
// texture does not order overlapping writers (command buffers do, see MTLCommandBuffer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "IOSurface/IOSurface.h"
#include "Metal/MTLTypes.h"
#include "Metal/ShaderABI.h"

class MTLDevice;

struct MTLTextureDescriptor {
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatRGBA16Float;
    std::size_t width = 1;
    std::size_t height = 1;
    std::size_t mipmapLevelCount = 1;
    MTLTextureUsage usage = MTLTextureUsageShaderRead;
    MTLStorageMode storageMode = MTLStorageModeShared;

    static MTLTextureDescriptor texture2DDescriptorWithPixelFormat(MTLPixelFormat pixelFormat, std::size_t width,
                                                                   std::size_t height, bool mipmapped);
};

class MTLTexture : public NSObject {
public:
    // Use MTLDevice::newTextureWithDescriptor; `storage` holds the pixels, `iosurface` is the
    // caller's surface when the texture was made over one.
    MTLTexture(std::shared_ptr<MTLDevice> device, const MTLTextureDescriptor& descriptor,
               std::shared_ptr<IOSurface> storage, std::shared_ptr<IOSurface> iosurface);

    MTLTextureType textureType() const { return descriptor_.textureType; }
    MTLPixelFormat pixelFormat() const { return descriptor_.pixelFormat; }
    std::size_t width() const { return descriptor_.width; }
    std::size_t height() const { return descriptor_.height; }
    std::size_t mipmapLevelCount() const { return 1; }
    MTLTextureUsage usage() const { return descriptor_.usage; }
    MTLStorageMode storageMode() const { return descriptor_.storageMode; }
    const std::shared_ptr<MTLDevice>& device() const { return device_; }
    // The surface the texture was made over; null for a texture the device allocated.
    const std::shared_ptr<IOSurface>& iosurface() const { return iosurface_; }
    std::string label;

    // Raw access: the pixels of row r (0 = bottom) start at contents() + r × bytesPerRow().
    std::uint8_t* contents() const { return storage_->baseAddress(); }
    std::size_t bytesPerRow() const { return storage_->bytesPerRow(); }
    std::size_t bytesPerPixel() const { return MTLPixelFormatBytesPerPixel(descriptor_.pixelFormat); }
    std::uint8_t* rowBytes(std::size_t row) const { return storage_->rowAddress(row); }

    // Copies a region out of / into the texture (level 0 only), rows of bytesPerRow each.
    // A region outside the texture or another level is a programming error (std::out_of_range).
    void getBytes(void* pixelBytes, std::size_t bytesPerRow, MTLRegion region, std::size_t mipmapLevel) const;
    void replaceRegion(MTLRegion region, std::size_t mipmapLevel, const void* pixelBytes, std::size_t bytesPerRow);

    // The view that shaders receive.
    VXTextureArgument shaderArgument() const;

private:
    void checkRegion(const char* operation, MTLRegion region, std::size_t mipmapLevel) const;

    std::shared_ptr<MTLDevice> device_;
    MTLTextureDescriptor descriptor_;
    std::shared_ptr<IOSurface> storage_;
    std::shared_ptr<IOSurface> iosurface_;
};
