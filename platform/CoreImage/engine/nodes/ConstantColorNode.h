// One premultiplied colour over an infinite extent; reads nothing.
#pragma once

#include <array>
#include <cstring>

#include "CoreImage/engine/RecipeNode.h"

class ConstantColorNode final : public RecipeNode {
public:
    explicit ConstantColorNode(std::array<float, 4> color)
        : RecipeNode("constant colour", {}, CGRectInfinite), color_(color) {}

    PixelRect contentBounds(const PixelRect& rect) const override {
        return color_ == std::array<float, 4>{0, 0, 0, 0} ? PixelRect{} : rect;
    }
    PixelRect componentBounds(const PixelRect& rect, int component) const override {
        return color_[std::size_t(component)] == 0 ? PixelRect{} : rect;
    }
    PixelRect regionOfInterest(std::size_t, const PixelRect&) const override { return {}; }
    void render(const MutableTile& out, std::span<const TileView>, ScratchArena&) const override {
        const std::int64_t width = out.rect.width();
        for (std::int64_t y = out.rect.y0; y < out.rect.y1; ++y) {
            float* p = out.row(y);
            for (std::int64_t x = 0; x < width; ++x, p += 4) std::memcpy(p, color_.data(), sizeof color_);
        }
    }

private:
    std::array<float, 4> color_;
};
