// Pixels held outside the engine (a texture or a bitmap), converted to float when rendered.
// The owner handle keeps the memory alive for as long as any recipe uses it.
#pragma once

#include <memory>

#include "CoreImage/engine/PixelStore.h"
#include "CoreImage/engine/RecipeNode.h"

class PixelStoreNode final : public RecipeNode {
public:
    PixelStoreNode(std::string name, PixelStore store, std::shared_ptr<const void> owner)
        : RecipeNode(std::move(name), {}, toCGRect(store.bounds())), store_(store), owner_(std::move(owner)) {}

    PixelRect regionOfInterest(std::size_t, const PixelRect&) const override { return {}; }
    void render(const MutableTile& out, std::span<const TileView>, ScratchArena&) const override {
        readPixels(store_, out);
    }
    const PixelStore* pixelStore() const override { return &store_; }

protected:
    bool solidIn(const PixelRect& rect) const override { return isSolidStore(store_, rect); }

private:
    PixelStore store_;
    std::shared_ptr<const void> owner_;
};
