// CISourceOverCompositing: R = S + D·(1 − Sa), premultiplied. Reads both inputs over the output
// rectangle; where one of them is clear the other is handed on, and so is a solid source over a
// solid background (R is then S bit for bit). Extent: the union.
#include "CoreImage/CIFilter.h"
#include "CoreImage/engine/Float4.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {

class SourceOverNode final : public RecipeNode {
public:
    SourceOverNode(RecipeNodePtr source, RecipeNodePtr background)
        : RecipeNode("CISourceOverCompositing", {source, background},
                     CGRectUnion(source->extent(), background->extent())) {}

    PixelRect contentBounds(const PixelRect& rect) const override {
        return inputs()[0]->contentBounds(rect).unite(inputs()[1]->contentBounds(rect));
    }
    std::optional<std::size_t> passthroughInput(const PixelRect& rect) const override {
        if (inputs()[0]->isClearIn(rect)) return 1;
        if (inputs()[1]->isClearIn(rect)) return 0;
        if (isSolidIn(rect)) return 0;
        return std::nullopt;
    }
    PixelRect regionOfInterest(std::size_t, const PixelRect& rect) const override { return rect; }

    void render(const MutableTile& out, std::span<const TileView> in, ScratchArena&) const override {
        const std::int64_t length = out.rect.width() * 4;
        for (std::int64_t y = out.rect.y0; y < out.rect.y1; ++y) {
            const float* s = in[0].row(y);
            const float* d = in[1].row(y);
            float* r = out.row(y);
            for (std::int64_t i = 0; i < length; i += 4) {
                const Float4 source = loadPixel(s + i);
                storePixel(r + i, source + loadPixel(d + i) * (splat(1.0f) - alphaOf(source)));
            }
        }
    }

protected:
    bool solidIn(const PixelRect& rect) const override {
        return inputs()[0]->isSolidIn(rect) && inputs()[1]->isSolidIn(rect);
    }
};

std::shared_ptr<CIImage> makeOutput(const CIFilterValues& v) {
    return std::make_shared<CIImage>(std::make_shared<SourceOverNode>(v.image(kCIInputImageKey)->recipe(),
                                                                      v.image(kCIInputBackgroundImageKey)->recipe()));
}

}  // namespace

const CIFilterDefinition& sourceOverCompositingFilter() {
    static const CIFilterDefinition definition{"CISourceOverCompositing",
                                               {{kCIInputImageKey, CIInputKind::Image, {}},
                                                {kCIInputBackgroundImageKey, CIInputKind::Image, {}}},
                                               makeOutput};
    return definition;
}
