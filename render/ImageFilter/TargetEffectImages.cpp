#include "render/ImageFilter/TargetEffectImages.h"

#include "CoreImage/CIFilter.h"

namespace {
std::shared_ptr<CIImage> outputOf(const std::shared_ptr<CIFilter>& filter) {
    return filter ? filter->outputImage() : nullptr;
}
}  // namespace

std::shared_ptr<CIImage> targetMask(const CGRect& cropRect, CGPoint centre, double r) {
    auto gradient = outputOf(CIFilter::filterWithName("CIRadialGradient", {{"inputRadius0", CINumber(r)},
                                                                           {"inputRadius1", CINumber(r + 1)},
                                                                           {"inputColor0", CIColor(0, 1, 0, 1)},
                                                                           {"inputColor1", CIColor(0, 0, 0, 0)},
                                                                           {kCIInputCenterKey, CIVector(centre.x, centre.y)}}));
    return gradient ? gradient->imageByCroppingToRect(cropRect) : nullptr;
}

std::shared_ptr<CIImage> featherMask(const std::shared_ptr<CIImage>& image, double radius) {
    auto blur = CIFilter::filterWithName("CIGaussianBlur");
    if (!blur) return nullptr;
    blur->setValue(image, kCIInputImageKey);
    blur->setValue(NSNumber::numberWithDouble(radius), kCIInputRadiusKey);
    return blur->outputImage();
}

std::shared_ptr<CIImage> solidColorImage(const std::shared_ptr<CIImage>& image, const CIColor& color) {
    auto solid = outputOf(CIFilter::filterWithName("CIConstantColorGenerator", {{"inputColor", color}}));
    return solid ? solid->imageByCroppingToRect(image->extent()) : nullptr;
}

std::shared_ptr<CIImage> sourceOver(const std::shared_ptr<CIImage>& image, const std::shared_ptr<CIImage>& background) {
    return outputOf(CIFilter::filterWithName("CISourceOverCompositing",
                                             {{kCIInputImageKey, image}, {kCIInputBackgroundImageKey, background}}));
}
