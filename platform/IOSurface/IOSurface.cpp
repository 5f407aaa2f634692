#include "IOSurface/IOSurface.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace {

// Large surfaces come straight from the kernel: already zero, and their pages are touched first
// by whoever writes them (often many threads at once) instead of by one memset here.
constexpr std::size_t kMappedThreshold = std::size_t{1} << 20;

}  // namespace

std::size_t IOSurfaceBytesPerElementForPixelFormat(OSType pixelFormat) {
    switch (pixelFormat) {
    case kIOSurfacePixelFormat_BGRA: return 4;
    case kIOSurfacePixelFormat_RGhA: return 8;
    case kIOSurfacePixelFormat_RGfA: return 16;
    default: return 0;
    }
}

void IOSurfaceMemoryRelease::operator()(std::uint8_t* p) const {
    if (mappedLength) {
        munmap(p, mappedLength);
    } else {
        std::free(p);
    }
}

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

    const std::size_t bytes = stride * properties.height;
    IOSurfaceMemoryRelease release;
    std::uint8_t* memory = nullptr;  // owned by `owned` below once made
    if (bytes >= kMappedThreshold) {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        memory = static_cast<std::uint8_t*>(mapped);
        release.mappedLength = bytes;
    } else {
        // Whole cache lines: aligned_alloc needs a size that is a multiple of the alignment.
        const std::size_t rounded = (bytes + kIOSurfaceRowAlignment - 1) / kIOSurfaceRowAlignment * kIOSurfaceRowAlignment;
        memory = static_cast<std::uint8_t*>(std::aligned_alloc(kIOSurfaceRowAlignment, rounded));
        if (!memory) return nullptr;
        std::memset(memory, 0, rounded);
    }

    std::unique_ptr<std::uint8_t[], IOSurfaceMemoryRelease> owned(memory, release);
    std::shared_ptr<IOSurface> surface(new IOSurface());
    surface->memory_ = std::move(owned);
    surface->width_ = properties.width;
    surface->height_ = properties.height;
    surface->bytesPerElement_ = element;
    surface->bytesPerRow_ = stride;
    surface->pixelFormat_ = properties.pixelFormat;
    return surface;
}
