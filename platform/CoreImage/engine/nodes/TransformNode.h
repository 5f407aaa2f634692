// The input moved by an invertible affine transform: output pixel p samples the input
// bilinearly at the inverse image of p's centre. Reads the bilinear footprint of the inverse
// image of the output rectangle.
#pragma once

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreImage/engine/RecipeNode.h"

class TransformNode final : public RecipeNode {
public:
    TransformNode(RecipeNodePtr input, const CGAffineTransform& transform, const CGAffineTransform& inverse);

    PixelRect contentBounds(const PixelRect& rect) const override;
    PixelRect regionOfInterest(std::size_t, const PixelRect& rect) const override;
    void render(const MutableTile& out, std::span<const TileView> inputs, ScratchArena&) const override;

private:
    CGAffineTransform inverse_;
};
