#include "IOSurface/IOSurface.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {

// Large surfaces are mapped from the kernel. A few freed mappings are kept for the next surface
// of the same byte size: frames come and go at one size, and reusing memory whose pages are
// already present costs a memset instead of a page fault and a kernel zeroing per page
// (measured: faults were ~15% of a face-reshaping render).
constexpr std::size_t kMappedThreshold = std::size_t{1} << 20;
constexpr std::size_t kKeptMappings = 8;
constexpr std::size_t kKeptBytes = std::size_t{128} << 20;

struct KeptMapping {
    std::uint8_t* memory;
    std::size_t length;
};

std::mutex keptMutex;
std::vector<KeptMapping> kept;
std::size_t keptBytes = 0;

std::uint8_t* takeKeptMapping(std::size_t length) {
    std::lock_guard<std::mutex> guard(keptMutex);
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->length != length) continue;
        std::uint8_t* memory = it->memory;
        keptBytes -= length;
        kept.erase(it);
        return memory;
    }
    return nullptr;
}

// False when the pool is full; the caller unmaps.
bool keepMapping(std::uint8_t* memory, std::size_t length) {
    std::lock_guard<std::mutex> guard(keptMutex);
    if (kept.size() >= kKeptMappings || keptBytes + length > kKeptBytes) return false;
    kept.push_back({memory, length});
    keptBytes += length;
    return true;
}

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
        if (!keepMapping(p, mappedLength)) munmap(p, mappedLength);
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
        release.mappedLength = bytes;
        if ((memory = takeKeptMapping(bytes))) {
            std::memset(memory, 0, bytes);
        } else {
            void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) return nullptr;
            memory = static_cast<std::uint8_t*>(mapped);
        }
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
