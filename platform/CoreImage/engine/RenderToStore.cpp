#include "CoreImage/engine/RenderToStore.h"

#include "CoreImage/engine/RecipeRenderer.h"

void renderToStore(const RecipeNodePtr& recipe, const PixelRect& rect, const PixelStore& store) {
    const PixelRect clipped = rect.intersect(store.bounds().offset(rect.x0, rect.y0));
    if (clipped.empty() || !store.base) return;
    const RecipePlan plan(recipe);
    renderTiled(plan, clipped, chooseTileSize(recipe),
                [&](const TileView& tile) { writePixels(tile, rect.x0, rect.y0, store); });
}
