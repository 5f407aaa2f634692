// CIBlendWithMask: R = B + (I − B)·m with m the mask's green component: the image where m is 1,
// the background where it is 0. Reads all three inputs over the output rectangle, or only the
// background where the mask is clear. Extent: the background's ∪ (the image's ∩ the mask's).
#include "CoreImage/CIFilter.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {

class BlendWithMaskNode final : public RecipeNode {
public:
    BlendWithMaskNode(RecipeNodePtr image, RecipeNodePtr background, RecipeNodePtr mask)
        : RecipeNode("CIBlendWithMask", {image, background, mask},
                     CGRectUnion(background->extent(), CGRectIntersection(image->extent(), mask->extent()))) {}

    bool isClearIn(const PixelRect& rect) const override {
        return outsideExtent(rect) ||
               (inputs()[1]->isClearIn(rect) && (inputs()[0]->isClearIn(rect) || inputs()[2]->isClearIn(rect)));
    }
    std::optional<std::size_t> passthroughInput(const PixelRect& rect) const override {
        if (inputs()[2]->isClearIn(rect)) return 1;
        return std::nullopt;
    }
    PixelRect regionOfInterest(std::size_t, const PixelRect& rect) const override { return rect; }

    void render(const MutableTile& out, std::span<const TileView> in, ScratchArena&) const override {
        for (std::int64_t y = out.rect.y0; y < out.rect.y1; ++y) {
            const float* image = in[0].row(y);
            const float* background = in[1].row(y);
            const float* mask = in[2].row(y);
            float* r = out.row(y);
            for (std::int64_t i = 0; i < out.rect.width() * 4; i += 4) {
                const float m = mask[i + 1];
                for (int c = 0; c < 4; ++c) r[i + c] = background[i + c] + (image[i + c] - background[i + c]) * m;
            }
        }
    }
};

std::shared_ptr<CIImage> makeOutput(const CIFilterValues& v) {
    return std::make_shared<CIImage>(std::make_shared<BlendWithMaskNode>(v.image(kCIInputImageKey)->recipe(),
                                                                         v.image(kCIInputBackgroundImageKey)->recipe(),
                                                                         v.image(kCIInputMaskImageKey)->recipe()));
}

}  // namespace

const CIFilterDefinition& blendWithMaskFilter() {
    static const CIFilterDefinition definition{"CIBlendWithMask",
                                               {{kCIInputImageKey, CIInputKind::Image, {}},
                                                {kCIInputBackgroundImageKey, CIInputKind::Image, {}},
                                                {kCIInputMaskImageKey, CIInputKind::Image, {}}},
                                               makeOutput};
    return definition;
}
