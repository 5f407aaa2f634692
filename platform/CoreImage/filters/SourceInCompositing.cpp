// CISourceInCompositing: R = S·Da, premultiplied. Reads both inputs over the output rectangle.
// Extent: the intersection (outside either input the result is clear).
#include "CoreImage/CIFilter.h"
#include "CoreImage/engine/Float4.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {

class SourceInNode final : public RecipeNode {
public:
    SourceInNode(RecipeNodePtr source, RecipeNodePtr background)
        : RecipeNode("CISourceInCompositing", {source, background},
                     CGRectIntersection(source->extent(), background->extent())) {}

    PixelRect contentBounds(const PixelRect& rect) const override {
        return inputs()[0]->contentBounds(rect).intersect(inputs()[1]->contentBounds(rect));
    }
    PixelRect regionOfInterest(std::size_t, const PixelRect& rect) const override { return rect; }

    void render(const MutableTile& out, std::span<const TileView> in, ScratchArena&) const override {
        const std::int64_t length = out.rect.width() * 4;
        for (std::int64_t y = out.rect.y0; y < out.rect.y1; ++y) {
            const float* s = in[0].row(y);
            const float* d = in[1].row(y);
            float* r = out.row(y);
            for (std::int64_t i = 0; i < length; i += 4)
                storePixel(r + i, loadPixel(s + i) * alphaOf(loadPixel(d + i)));
        }
    }
};

std::shared_ptr<CIImage> makeOutput(const CIFilterValues& v) {
    return std::make_shared<CIImage>(std::make_shared<SourceInNode>(v.image(kCIInputImageKey)->recipe(),
                                                                    v.image(kCIInputBackgroundImageKey)->recipe()));
}

}  // namespace

const CIFilterDefinition& sourceInCompositingFilter() {
    static const CIFilterDefinition definition{"CISourceInCompositing",
                                               {{kCIInputImageKey, CIInputKind::Image, {}},
                                                {kCIInputBackgroundImageKey, CIInputKind::Image, {}}},
                                               makeOutput};
    return definition;
}
