#include "CoreImage/CIImage.h"

#include "CoreImage/engine/nodes/ConstantColorNode.h"
#include "CoreImage/engine/nodes/CropNode.h"
#include "CoreImage/engine/nodes/EmptyNode.h"
#include "CoreImage/engine/nodes/TransformNode.h"

CIImage::CIImage() : recipe_(std::make_shared<EmptyNode>()) {}

CIImage::CIImage(RecipeNodePtr recipe) : recipe_(std::move(recipe)) {}

std::shared_ptr<CIImage> CIImage::imageWithColor(const CIColor& color) {
    return std::make_shared<CIImage>(std::make_shared<ConstantColorNode>(color.premultiplied()));
}

std::shared_ptr<CIImage> CIImage::emptyImage() { return std::make_shared<CIImage>(); }

std::shared_ptr<CIImage> CIImage::imageByCroppingToRect(const CGRect& rect) const {
    if (CGRectIsInfinite(rect)) return std::make_shared<CIImage>(recipe_);
    if (CGRectIsEmpty(CGRectIntersection(extent(), rect))) return emptyImage();
    return std::make_shared<CIImage>(std::make_shared<CropNode>(recipe_, rect));
}

std::shared_ptr<CIImage> CIImage::imageByApplyingTransform(const CGAffineTransform& transform) const {
    if (CGAffineTransformIsIdentity(transform)) return std::make_shared<CIImage>(recipe_);
    const auto inverse = CGAffineTransformInvertIfPossible(transform);
    if (!inverse || CGRectIsEmpty(extent())) return emptyImage();
    return std::make_shared<CIImage>(std::make_shared<TransformNode>(recipe_, transform, *inverse));
}
