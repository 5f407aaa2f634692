// The input where pixel centres lie inside the crop rectangle, clear elsewhere. Reads the input
// only over the kept pixels; over a rectangle that is all kept it hands the input on.
#pragma once

#include "CoreImage/engine/RecipeNode.h"

class CropNode final : public RecipeNode {
public:
    CropNode(RecipeNodePtr input, const CGRect& rect)
        : RecipeNode("crop", {input}, CGRectIntersection(input->extent(), rect)), kept_(pixelCentresIn(rect)) {}

    PixelRect contentBounds(const PixelRect& rect) const override {
        return inputs()[0]->contentBounds(rect.intersect(kept_));
    }
    PixelRect componentBounds(const PixelRect& rect, int component) const override {
        return inputs()[0]->componentBounds(rect.intersect(kept_), component);
    }
    std::optional<std::size_t> passthroughInput(const PixelRect& rect) const override {
        if (kept_.contains(rect)) return 0;
        return std::nullopt;
    }
    PixelRect regionOfInterest(std::size_t, const PixelRect& rect) const override { return rect.intersect(kept_); }
    void render(const MutableTile& out, std::span<const TileView> inputs, ScratchArena&) const override;

private:
    PixelRect kept_;
};
