// Frame conversion: host tiles and Core Image images into BGRA pixel buffers for the detector.
#include <cmath>

#include "Foundation/NSLog.h"
#include "render/ImageFilter/MetalImageFilter.h"

namespace {

// A whole-number side of an extent, or nothing when it is not finite or does not fit an int64.
std::optional<std::int64_t> wholeSide(double side) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(side) || side >= limit || side <= -limit) return std::nullopt;
    return static_cast<std::int64_t>(side);  // drops the fraction
}

void printStatus(CVReturn status) {
    switch (status) {
    case kCVReturnInvalidPixelFormat: Print("status == kCVReturnInvalidPixelFormat"); break;
    case kCVReturnInvalidSize: Print("status == kCVReturnInvalidSize"); break;
    case kCVReturnPixelBufferNotOpenGLCompatible: Print("status == kCVReturnPixelBufferNotOpenGLCompatible"); break;
    case kCVReturnPixelBufferNotMetalCompatible: Print("status == kCVReturnPixelBufferNotMetalCompatible"); break;
    default: break;  // other failures print nothing
    }
}

}  // namespace

CVPixelBufferRef MetalImageFilter::pixelBufferFromTile(const FxImageTile& tile) const {
    auto texture = tile.metalTextureForDevice(device_);
    if (!texture) return nullptr;
    auto image = CIImage::imageWithMTLTexture(texture, {{kCIImageApplyOrientationProperty, NSNumber::numberWithBool(false)}});
    if (!image) return nullptr;
    return pixelBufferFromImage(image);
}

CVPixelBufferRef MetalImageFilter::pixelBufferFromImage(const std::shared_ptr<CIImage>& image) const {
    const CGRect extent = image->extent();
    if (!std::isfinite(extent.origin.x) || !std::isfinite(extent.origin.y)) return nullptr;
    const auto width = wholeSide(extent.size.width);
    const auto height = wholeSide(extent.size.height);
    if (!width || !height) return nullptr;

    const NSDictionary attributes{{kCVPixelBufferCGImageCompatibilityKey, false},
                                  {kCVPixelBufferCGBitmapContextCompatibilityKey, false},
                                  {kCVPixelBufferWidthKey, *width},
                                  {kCVPixelBufferHeightKey, *height}};
    // A negative side becomes a size beyond any buffer, so creation answers kCVReturnInvalidSize.
    CVPixelBufferRef buffer;
    const CVReturn status = CVPixelBufferCreate(kCFAllocatorDefault, static_cast<std::size_t>(*width),
                                                static_cast<std::size_t>(*height), kCVPixelFormatType_32BGRA,
                                                attributes, &buffer);
    if (status != kCVReturnSuccess) {
        printStatus(status);
        return nullptr;
    }
    context_->render(image, buffer);
    return buffer;
}
