#include "CoreImage/engine/RecipeNode.h"

namespace {

struct SolidAnswer {
    const RecipeNode* node;
    PixelRect rect;
    bool solid;
};

thread_local std::vector<SolidAnswer> keptAnswers;
thread_local int openScopes = 0;

}  // namespace

RecipeNode::RecipeNode(std::string name, std::vector<RecipeNodePtr> inputs, CGRect extent)
    : name_(std::move(name)), inputs_(std::move(inputs)), extent_(extent), pixelExtent_(pixelCover(extent)) {}

PixelRect RecipeNode::contentBounds(const PixelRect& rect) const { return rect.intersect(pixelExtent_); }

std::optional<std::size_t> RecipeNode::passthroughInput(const PixelRect&) const { return std::nullopt; }

bool RecipeNode::isSolidIn(const PixelRect& rect) const {
    if (rect.empty()) return false;
    if (openScopes == 0) return solidIn(rect);
    for (const SolidAnswer& a : keptAnswers)
        if (a.node == this && a.rect == rect) return a.solid;
    const bool solid = solidIn(rect);
    keptAnswers.push_back({this, rect, solid});
    return solid;
}

bool RecipeNode::solidIn(const PixelRect& rect) const {
    if (!pixelExtent().contains(rect)) return false;
    const auto pass = passthroughInput(rect);
    return pass && inputs()[*pass]->isSolidIn(rect);
}

SolidityScope::SolidityScope() : kept_(keptAnswers.size()) { ++openScopes; }

SolidityScope::~SolidityScope() {
    --openScopes;
    keptAnswers.resize(kept_);
}
