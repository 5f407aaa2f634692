#include "CoreImage/engine/RecipeNode.h"

RecipeNode::RecipeNode(std::string name, std::vector<RecipeNodePtr> inputs, CGRect extent)
    : name_(std::move(name)), inputs_(std::move(inputs)), extent_(extent), pixelExtent_(pixelCover(extent)) {}

PixelRect RecipeNode::contentBounds(const PixelRect& rect) const { return rect.intersect(pixelExtent_); }

std::optional<std::size_t> RecipeNode::passthroughInput(const PixelRect&) const { return std::nullopt; }
