#include "CoreImage/engine/nodes/TransformNode.h"

#include "CoreImage/engine/Sampling.h"

TransformNode::TransformNode(RecipeNodePtr input, const CGAffineTransform& transform, const CGAffineTransform& inverse)
    : RecipeNode("transform", {input}, CGRectApplyAffineTransform(input->extent(), transform)), inverse_(inverse) {}

PixelRect TransformNode::contentBounds(const PixelRect& rect) const {
    const PixelRect inside = rect.intersect(pixelExtent());
    return inside.empty() || inputs()[0]->isClearIn(regionOfInterest(0, inside)) ? PixelRect{} : inside;
}

PixelRect TransformNode::regionOfInterest(std::size_t, const PixelRect& rect) const {
    const CGRect source = CGRectApplyAffineTransform(toCGRect(rect), inverse_);
    return bilinearFootprint(CGRectGetMinX(source), CGRectGetMinY(source), CGRectGetMaxX(source), CGRectGetMaxY(source));
}

void TransformNode::render(const MutableTile& out, std::span<const TileView> inputs, ScratchArena&) const {
    const PixelRect area = out.rect;  // a copy: stores through out could alias it
    for (std::int64_t y = area.y0; y < area.y1; ++y) {
        float* p = out.row(y);
        for (std::int64_t x = area.x0; x < area.x1; ++x, p += 4) {
            const CGPoint q = CGPointApplyAffineTransform({double(x) + 0.5, double(y) + 0.5}, inverse_);
            sampleBilinear(inputs[0], q.x, q.y, p);
        }
    }
}
