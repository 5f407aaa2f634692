// Evaluates recipes. A RecipePlan fixes the order of a recipe's nodes once; evaluate() then
// fills any rectangle on the calling thread, pulling regions of interest from the root down
// (each node's demand is the bounding box of what its consumers ask for) and running each
// kernel once over its demand. Every pixel is a pure function of the recipe, so the result does
// not depend on how a frame is cut into tiles.
//
// renderTiled() cuts a rectangle into tiles and hands them out in parallel on the shared oneTBB
// scheduler; each tile is handled by one thread with that thread's scratch arena, and tiles
// never share memory.
#pragma once

#include <functional>
#include <vector>

#include "CoreImage/engine/RecipeNode.h"

class RecipePlan {
public:
    explicit RecipePlan(RecipeNodePtr root);

    // The recipe's pixels over rect; the view lives until the arena's reset.
    TileView evaluate(const PixelRect& rect, ScratchArena& arena) const;
    // The source memory whose pixels the recipe hands on unchanged over all of rect, if any
    // (following pass-throughs from the root); its bytes may then be copied as they are.
    const PixelStore* storePassedThrough(const PixelRect& rect) const;

private:
    RecipeNodePtr root_;
    std::vector<const RecipeNode*> order_;         // every node once, consumers before producers
    std::vector<std::vector<std::size_t>> inputs_;  // positions in order_ of each node's inputs
};

struct TileSize {
    std::int64_t width = 256;
    std::int64_t height = 128;
};

// 256 × 128 keeps a tile's buffers near the core's L2 and leaves enough tiles to balance eight
// cores (128 × 64 and 128 × 128 measured no better on the 1080p covering passes); recipes that
// reach far (large blurs) use 256 × 256 so that the overlap their regions of interest add stays
// small (384² and 512 × 256 measured no better).
TileSize chooseTileSize(const RecipeNodePtr& root);

// Calls renderTile(tile, arena) for every tile of bounds; the arena is reset after each.
void renderTiled(const PixelRect& bounds, TileSize tileSize,
                 const std::function<void(const PixelRect&, ScratchArena&)>& renderTile);
