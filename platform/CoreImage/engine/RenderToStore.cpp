#include "CoreImage/engine/RenderToStore.h"

#include <vector>

#include "CoreImage/engine/RecipeRenderer.h"

namespace {

// Tiles that are not handed on whole are looked at in cells of this side: the covering effects
// change small discs, and a tile around a disc's edge is mostly untouched source.
constexpr std::int64_t kCell = 32;

struct Cell {
    PixelRect rect;
    const PixelStore* source;  // handed on unchanged in the target's layout, or null
};

}  // namespace

void renderToStore(const RecipeNodePtr& recipe, const PixelRect& rect, const PixelStore& store) {
    const PixelRect clipped = rect.intersect(store.bounds().offset(rect.x0, rect.y0));
    if (clipped.empty() || !store.base) return;
    const RecipePlan plan(recipe);
    renderTiled(clipped, chooseTileSize(recipe), [&](const PixelRect& tile, ScratchArena& arena) {
        // Untouched source pixels keep their bytes: converting them to float and back would give
        // the same bytes (8-bit values survive v / 255 · 255 rounded), only slower. One scope
        // for all questions, so the source is looked at once per rectangle.
        const SolidityScope solidity;
        const auto handedOn = [&](const PixelRect& r) {
            const PixelStore* source = plan.storePassedThrough(r);
            return source && source->layout == store.layout ? source : nullptr;
        };
        if (const PixelStore* source = handedOn(tile)) {
            copyPixels(*source, tile, rect.x0, rect.y0, store);
            return;
        }
        // Otherwise only the bounding box of the cells that are not handed on is evaluated
        // (pixels do not depend on how a frame is cut), and the cells outside it are copied.
        std::vector<Cell> cells;
        PixelRect evaluated;
        for (std::int64_t y = tile.y0; y < tile.y1; y += kCell)
            for (std::int64_t x = tile.x0; x < tile.x1; x += kCell) {
                const PixelRect cell = PixelRect{x, y, x + kCell, y + kCell}.intersect(tile);
                cells.push_back({cell, handedOn(cell)});
                if (!cells.back().source) evaluated = evaluated.unite(cell);
            }
        for (const Cell& cell : cells)
            if (!evaluated.contains(cell.rect)) copyPixels(*cell.source, cell.rect, rect.x0, rect.y0, store);
        if (!evaluated.empty()) writePixels(plan.evaluate(evaluated, arena), rect.x0, rect.y0, store);
    });
}
