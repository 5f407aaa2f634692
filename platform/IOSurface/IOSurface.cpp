#include "IOSurface/IOSurface.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

std::size_t IOSurfaceBytesPerElementForPixelFormat(OSType pixelFormat) {
    switch (pixelFormat) {
    case kIOSurfacePixelFormat_BGRA: return 4;
    case kIOSurfacePixelFormat_RGhA: return 8;
    case kIOSurfacePixelFormat_RGfA: return 16;
    default: return 0;
    }
}

void IOSurface::FreeMemory::operator()(std::uint8_t* p) const { std::free(p); }

std::shared_ptr<IOSurface> IOSurface::make(const IOSurfaceProperties& properties) {
    constexpr std::size_t maxSize = std::numeric_limits<std::size_t>::max();
    const std::size_t element = properties.bytesPerElement
                                    ? properties.bytesPerElement
                                    : IOSurfaceBytesPerElementForPixelFormat(properties.pixelFormat);
    if (properties.width == 0 || properties.height == 0 || element == 0) return nullptr;
    if (properties.width > maxSize / element) return nullptr;
    const std::size_t rowLength = properties.width * element;
    std::size_t stride = properties.bytesPerRow;
    if (stride == 0) {
        if (rowLength > maxSize - kIOSurfaceRowAlignment) return nullptr;
        stride = (rowLength + kIOSurfaceRowAlignment - 1) / kIOSurfaceRowAlignment * kIOSurfaceRowAlignment;
    }
    if (stride < rowLength || properties.height > maxSize / stride) return nullptr;

    // Whole cache lines: aligned_alloc needs a size that is a multiple of the alignment.
    const std::size_t bytes = stride * properties.height;
    const std::size_t rounded = (bytes + kIOSurfaceRowAlignment - 1) / kIOSurfaceRowAlignment * kIOSurfaceRowAlignment;
    auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(kIOSurfaceRowAlignment, rounded));
    if (!memory) return nullptr;
    std::memset(memory, 0, rounded);

    std::shared_ptr<IOSurface> surface(new IOSurface());
    surface->width_ = properties.width;
    surface->height_ = properties.height;
    surface->bytesPerElement_ = element;
    surface->bytesPerRow_ = stride;
    surface->pixelFormat_ = properties.pixelFormat;
    surface->memory_.reset(memory);
    return surface;
}
