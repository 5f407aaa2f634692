// Core Image images: immutable, lazy recipes. Making, cropping or transforming an image only
// builds a recipe; pixels are computed when a CIContext renders it. Image space is y up, and
// outside its extent an image is clear (0, 0, 0, 0). Images are shared between threads freely.
#pragma once

#include <memory>

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreImage/CIValue.h"
#include "CoreImage/engine/RecipeNode.h"

class MTLTexture;

// Image option keys. kCIImageColorSpace takes a colour space; everything is device RGB here, so
// it is accepted and has no effect. kCIImageApplyOrientationProperty takes a boolean number;
// texture images carry no orientation, so it has no effect either.
inline const std::string kCIImageColorSpace = "kCIImageColorSpace";
inline const std::string kCIImageApplyOrientationProperty = "kCIImageApplyOrientationProperty";

class CIImage {
public:
    // init: the empty image (extent CGRectNull, clear everywhere).
    CIImage();
    explicit CIImage(RecipeNodePtr recipe);

    // initWithMTLTexture:options: — the texture's pixels, row r at y = r, read when rendered (so
    // the texture must stay unchanged until then). Nothing for a texture that is not 2D or has
    // a pixel format the engine does not read.
    static std::shared_ptr<CIImage> imageWithMTLTexture(const std::shared_ptr<MTLTexture>& texture,
                                                        const CIDictionary& options);
    // imageWithColor: — the colour everywhere (infinite extent).
    static std::shared_ptr<CIImage> imageWithColor(const CIColor& color);
    static std::shared_ptr<CIImage> emptyImage();

    CGRect extent() const { return recipe_->extent(); }

    // The pixels whose centres lie in rect, clear elsewhere.
    std::shared_ptr<CIImage> imageByCroppingToRect(const CGRect& rect) const;
    // The image moved by an affine transform, resampled bilinearly; a singular transform gives
    // the empty image.
    std::shared_ptr<CIImage> imageByApplyingTransform(const CGAffineTransform& transform) const;

    const RecipeNodePtr& recipe() const { return recipe_; }

private:
    RecipeNodePtr recipe_;
};
