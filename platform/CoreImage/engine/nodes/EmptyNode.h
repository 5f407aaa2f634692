// The empty image: no extent, clear everywhere; the renderer never runs its kernel.
#pragma once

#include "CoreImage/engine/RecipeNode.h"

class EmptyNode final : public RecipeNode {
public:
    EmptyNode() : RecipeNode("empty", {}, CGRectNull) {}
    PixelRect regionOfInterest(std::size_t, const PixelRect&) const override { return {}; }
    void render(const MutableTile&, std::span<const TileView>, ScratchArena&) const override {}
};
