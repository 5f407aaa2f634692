#include "CoreImage/engine/RenderToStore.h"

#include "CoreImage/engine/RecipeRenderer.h"

void renderToStore(const RecipeNodePtr& recipe, const PixelRect& rect, const PixelStore& store) {
    const PixelRect clipped = rect.intersect(store.bounds().offset(rect.x0, rect.y0));
    if (clipped.empty() || !store.base) return;
    const RecipePlan plan(recipe);
    renderTiled(clipped, chooseTileSize(recipe), [&](const PixelRect& tile, ScratchArena& arena) {
        // Untouched source pixels keep their bytes: converting them to float and back would give
        // the same bytes (8-bit values survive v / 255 · 255 rounded), only slower. One scope
        // for both questions, so the source is looked at once per tile.
        const SolidityScope solidity;
        const PixelStore* source = plan.storePassedThrough(tile);
        if (source && source->layout == store.layout) copyPixels(*source, tile, rect.x0, rect.y0, store);
        else writePixels(plan.evaluate(tile, arena), rect.x0, rect.y0, store);
    });
}
