#include "CoreImage/engine/PixelFormats.h"

#include "Metal/MTLTexture.h"

std::optional<PixelLayout> pixelLayoutOfTextureFormat(MTLPixelFormat format) {
    switch (format) {
    case MTLPixelFormatBGRA8Unorm: return PixelLayout::BGRA8;
    case MTLPixelFormatRGBA16Float: return PixelLayout::RGBA16Float;
    case MTLPixelFormatRGBA32Float: return PixelLayout::RGBA32Float;
    default: return std::nullopt;
    }
}

std::optional<PixelLayout> pixelLayoutOfSurfaceFormat(OSType format) {
    switch (format) {
    case kIOSurfacePixelFormat_BGRA: return PixelLayout::BGRA8;
    case kIOSurfacePixelFormat_RGhA: return PixelLayout::RGBA16Float;
    case kIOSurfacePixelFormat_RGfA: return PixelLayout::RGBA32Float;
    default: return std::nullopt;
    }
}

std::optional<PixelStore> pixelStoreOf(const MTLTexture& texture) {
    const auto layout = pixelLayoutOfTextureFormat(texture.pixelFormat());
    if (!layout || texture.textureType() != MTLTextureType2D) return std::nullopt;
    return PixelStore{texture.contents(), texture.bytesPerRow(), std::int64_t(texture.width()),
                      std::int64_t(texture.height()), *layout};
}

std::optional<PixelStore> pixelStoreOf(const IOSurface& surface) {
    const auto layout = pixelLayoutOfSurfaceFormat(surface.pixelFormat());
    if (!layout) return std::nullopt;
    return PixelStore{surface.baseAddress(), surface.bytesPerRow(), std::int64_t(surface.width()),
                      std::int64_t(surface.height()), *layout};
}
