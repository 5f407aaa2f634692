#include "CoreImage/engine/RecipeRenderer.h"

#include <tbb/parallel_for.h>

#include <cstring>
#include <unordered_map>

namespace {

void collectPostOrder(const RecipeNode* node, std::unordered_map<const RecipeNode*, std::size_t>& seen,
                      std::vector<const RecipeNode*>& postOrder) {
    if (seen.contains(node)) return;
    seen.emplace(node, 0);
    for (const RecipeNodePtr& input : node->inputs()) collectPostOrder(input.get(), seen, postOrder);
    postOrder.push_back(node);
}

void fillClear(const MutableTile& tile, const PixelRect& rect) {
    for (std::int64_t y = rect.y0; y < rect.y1; ++y)
        std::memset(tile.at(rect.x0, y), 0, static_cast<std::size_t>(rect.width()) * 4 * sizeof(float));
}

// Clears the part of tile that lies outside inner.
void fillClearOutside(const MutableTile& tile, const PixelRect& inner) {
    const PixelRect& r = tile.rect;
    fillClear(tile, {r.x0, r.y0, r.x1, inner.y0});
    fillClear(tile, {r.x0, inner.y1, r.x1, r.y1});
    fillClear(tile, {r.x0, inner.y0, inner.x0, inner.y1});
    fillClear(tile, {inner.x1, inner.y0, r.x1, inner.y1});
}

void copyPixels(const TileView& from, const MutableTile& to) {
    for (std::int64_t y = from.rect.y0; y < from.rect.y1; ++y)
        std::memcpy(to.at(from.rect.x0, y), from.row(y), static_cast<std::size_t>(from.rect.width()) * 4 * sizeof(float));
}

enum class Step { Skip, Clear, Pass, Run };

struct Slot {
    PixelRect demand;  // what the consumers ask for
    PixelRect inside;  // demand within the node's extent
    Step step = Step::Skip;
    std::size_t passInput = 0;
    TileView tile;
};

}  // namespace

RecipePlan::RecipePlan(RecipeNodePtr root) : root_(std::move(root)) {
    std::unordered_map<const RecipeNode*, std::size_t> seen;
    collectPostOrder(root_.get(), seen, order_);
    std::reverse(order_.begin(), order_.end());
    for (std::size_t i = 0; i < order_.size(); ++i) seen[order_[i]] = i;
    inputs_.resize(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        for (const RecipeNodePtr& input : order_[i]->inputs()) inputs_[i].push_back(seen.at(input.get()));
}

TileView RecipePlan::evaluate(const PixelRect& rect, ScratchArena& arena) const {
    const SolidityScope solidity;
    std::vector<Slot> slots(order_.size());
    slots[0].demand = rect;

    // Pull: decide how each node fills its demand and what it asks of its inputs.
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const RecipeNode& node = *order_[i];
        Slot& slot = slots[i];
        if (slot.demand.empty()) continue;
        slot.inside = node.contentBounds(slot.demand);
        if (slot.inside.empty()) {
            slot.step = Step::Clear;
        } else if (auto pass = node.passthroughInput(slot.inside)) {
            slot.step = Step::Pass;
            slot.passInput = *pass;
            Slot& input = slots[inputs_[i][*pass]];
            input.demand = input.demand.unite(slot.inside);
        } else {
            slot.step = Step::Run;
            for (std::size_t k = 0; k < inputs_[i].size(); ++k) {
                Slot& input = slots[inputs_[i][k]];
                input.demand = input.demand.unite(node.regionOfInterest(k, slot.inside));
            }
        }
    }

    // Push: evaluate producers before consumers; edges of extents are cleared here, once.
    std::vector<TileView> inputViews;
    for (std::size_t i = order_.size(); i-- > 0;) {
        const RecipeNode& node = *order_[i];
        Slot& slot = slots[i];
        switch (slot.step) {
        case Step::Skip:
            break;
        case Step::Clear:
            slot.tile = arena.clearTile(slot.demand);
            break;
        case Step::Pass: {
            const TileView from = slots[inputs_[i][slot.passInput]].tile.subview(slot.inside);
            if (slot.inside == slot.demand) {
                slot.tile = from;
            } else {
                MutableTile out = arena.allocateTile(slot.demand);
                fillClearOutside(out, slot.inside);
                copyPixels(from, out);
                slot.tile = out.view();
            }
            break;
        }
        case Step::Run: {
            MutableTile out = arena.allocateTile(slot.demand);
            if (slot.inside != slot.demand) fillClearOutside(out, slot.inside);
            inputViews.clear();
            for (std::size_t k = 0; k < inputs_[i].size(); ++k)
                inputViews.push_back(slots[inputs_[i][k]].tile.subview(node.regionOfInterest(k, slot.inside)));
            node.render(out.subview(slot.inside), inputViews, arena);
            slot.tile = out.view();
            break;
        }
        }
    }
    return slots[0].tile;
}

const PixelStore* RecipePlan::storePassedThrough(const PixelRect& rect) const {
    const SolidityScope solidity;
    const RecipeNode* node = root_.get();
    while (node->pixelExtent().contains(rect)) {
        if (const PixelStore* store = node->pixelStore()) return store;
        const auto pass = node->passthroughInput(rect);
        if (!pass) break;
        node = node->inputs()[*pass].get();
    }
    return nullptr;
}

TileSize chooseTileSize(const RecipeNodePtr& root) {
    std::unordered_map<const RecipeNode*, std::size_t> seen;
    std::vector<const RecipeNode*> nodes;
    collectPostOrder(root.get(), seen, nodes);
    std::int64_t reach = 0;
    for (const RecipeNode* node : nodes) reach = std::max(reach, node->reach());
    if (reach > 32) return {256, 256};
    return {};
}

void renderTiled(const PixelRect& bounds, TileSize tileSize,
                 const std::function<void(const PixelRect&, ScratchArena&)>& renderTile) {
    if (bounds.empty()) return;
    const std::int64_t columns = (bounds.width() + tileSize.width - 1) / tileSize.width;
    const std::int64_t rows = (bounds.height() + tileSize.height - 1) / tileSize.height;
    tbb::parallel_for(std::int64_t{0}, columns * rows, [&](std::int64_t index) {
        const std::int64_t x0 = bounds.x0 + (index % columns) * tileSize.width;
        const std::int64_t y0 = bounds.y0 + (index / columns) * tileSize.height;
        const PixelRect tile = PixelRect{x0, y0, x0 + tileSize.width, y0 + tileSize.height}.intersect(bounds);
        ScratchArena& arena = ScratchArena::local();
        renderTile(tile, arena);
        arena.reset();
    });
}
