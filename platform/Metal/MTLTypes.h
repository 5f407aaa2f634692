// Value types and constants of the Metal stand-in, with the platform's numeric values.
#pragma once

#include <cstddef>
#include <cstdint>

using MTLPixelFormat = std::uint64_t;
enum : MTLPixelFormat {
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatBGRA8Unorm = 80,
    // Only these three formats have a nonzero size in MTLPixelFormatBytesPerPixel.
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Float = 125,
};

// Bytes per pixel of the formats the stand-in supports; 0 for any other value.
constexpr std::size_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format) {
    // Callers multiply by this size; an unlisted format gives 0, so its pixel offsets and row
    // lengths become 0.
    switch (format) {
    case MTLPixelFormatBGRA8Unorm: return 4;
    case MTLPixelFormatRGBA16Float: return 8;
    case MTLPixelFormatRGBA32Float: return 16;
    default: return 0;
    }
}

using MTLTextureType = std::uint64_t;
enum : MTLTextureType { MTLTextureType2D = 2 };

using MTLTextureUsage = std::uint64_t;
// Distinct bits, so usages combine with bitwise OR (read and render target is 5).
enum : MTLTextureUsage {
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
};

// All storage modes are host memory here; the mode is kept and reported.
using MTLStorageMode = std::uint64_t;
enum : MTLStorageMode {
    MTLStorageModeShared = 0,
    MTLStorageModeManaged = 1,
    MTLStorageModePrivate = 2,
};

using MTLResourceOptions = std::uint64_t;
// Both options are 0, so combining them still gives 0, the shared mode.
enum : MTLResourceOptions { MTLResourceStorageModeShared = 0, MTLResourceCPUCacheModeDefaultCache = 0 };

using MTLLoadAction = std::uint64_t;
// DontCare is 0, so a zero-initialised attachment keeps its existing pixels.
enum : MTLLoadAction { MTLLoadActionDontCare = 0, MTLLoadActionLoad = 1, MTLLoadActionClear = 2 };

using MTLStoreAction = std::uint64_t;
enum : MTLStoreAction { MTLStoreActionDontCare = 0, MTLStoreActionStore = 1 };

using MTLPrimitiveType = std::uint64_t;
// Only Triangle and TriangleStrip are drawn by the render encoder.
enum : MTLPrimitiveType {
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

using MTLCommandBufferStatus = std::uint64_t;
enum : MTLCommandBufferStatus {
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

using MTLFunctionType = std::uint64_t;
enum : MTLFunctionType { MTLFunctionTypeVertex = 1, MTLFunctionTypeFragment = 2, MTLFunctionTypeKernel = 3 };

// Zero by default; a region's depth of 0 or 1 passes checkRegion.
struct MTLSize {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t depth = 0;
    bool operator==(const MTLSize&) const = default;
};
inline MTLSize MTLSizeMake(std::size_t w, std::size_t h, std::size_t d) { return {w, h, d}; }

struct MTLOrigin {
    std::size_t x = 0;
    std::size_t y = 0;
    std::size_t z = 0;
};

struct MTLRegion {
    MTLOrigin origin;
    MTLSize size;
};
// Sets z to 0 and depth to 1, the only third-axis values checkRegion accepts.
inline MTLRegion MTLRegionMake2D(std::size_t x, std::size_t y, std::size_t w, std::size_t h) {
    return {{x, y, 0}, {w, h, 1}};
}

// Defaults to opaque black: alpha 1, colour channels 0.
struct MTLClearColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};
inline MTLClearColor MTLClearColorMake(double r, double g, double b, double a) { return {r, g, b, a}; }

// Window coordinates: x to the right, y down from row 0 of the attachment.
struct MTLViewport {
    double originX = 0;
    double originY = 0;
    double width = 0;
    double height = 0;
    // Default depth range 0 to 1, matching setViewport's default.
    double znear = 0;
    double zfar = 1;
};

// Metal's error domain for library and pipeline errors.
inline constexpr const char* MTLLibraryErrorDomain = "MTLLibraryErrorDomain";
// Codes 3 and 4 are not defined in this enum; these values are used with MTLLibraryErrorDomain.
enum : std::int64_t {
    MTLLibraryErrorUnsupported = 1,
    MTLLibraryErrorInternal = 2,
    MTLLibraryErrorFunctionNotFound = 5,
    MTLLibraryErrorFileNotFound = 6,
};
