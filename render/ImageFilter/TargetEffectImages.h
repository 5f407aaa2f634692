// The three image builders of the covering pass that need nothing of the image filter. Each
// gives nothing when its Core Image filter cannot be made or gives no output.
#pragma once

#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "CoreImage/CIColor.h"
#include "CoreImage/CIImage.h"

// One target's mask: a disc of opaque green of radius r around centre with a one-pixel ramp to
// clear, cut to cropRect (the frame).
std::shared_ptr<CIImage> targetMask(const CGRect& cropRect, CGPoint centre, double r);
// The image blurred by "CIGaussianBlur" with that radius, not cropped.
std::shared_ptr<CIImage> featherMask(const std::shared_ptr<CIImage>& image, double radius);
// The colour over the image's extent.
std::shared_ptr<CIImage> solidColorImage(const std::shared_ptr<CIImage>& image, const CIColor& color);
// "CISourceOverCompositing" of image over background.
std::shared_ptr<CIImage> sourceOver(const std::shared_ptr<CIImage>& image, const std::shared_ptr<CIImage>& background);
