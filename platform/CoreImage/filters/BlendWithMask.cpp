// CIBlendWithMask: R = B + (I − B)·m with m the mask's green component: the image where m is 1,
// the background where it is 0. Reads the background over the output rectangle, the image and
// the mask only where the mask's green may be other than 0. Extent: the background's ∪ (the image's ∩ the mask's).
#include <cstring>

#include "CoreImage/CIFilter.h"
#include "CoreImage/engine/Float4.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {

class BlendWithMaskNode final : public RecipeNode {
public:
    BlendWithMaskNode(RecipeNodePtr image, RecipeNodePtr background, RecipeNodePtr mask)
        : RecipeNode("CIBlendWithMask", {image, background, mask},
                     CGRectUnion(background->extent(), CGRectIntersection(image->extent(), mask->extent()))) {}

    PixelRect contentBounds(const PixelRect& rect) const override {
        return inputs()[1]->contentBounds(rect).unite(inputs()[0]->contentBounds(rect).intersect(maskRegion(rect)));
    }
    std::optional<std::size_t> passthroughInput(const PixelRect& rect) const override {
        if (maskRegion(rect).empty()) return 1;
        return std::nullopt;
    }
    // The image and the mask are read only where the mask may have content; elsewhere the
    // result is the background.
    PixelRect regionOfInterest(std::size_t input, const PixelRect& rect) const override {
        return input == 1 ? rect : maskRegion(rect);
    }

    void render(const MutableTile& out, std::span<const TileView> in, ScratchArena&) const override {
        const PixelRect area = out.rect;  // a copy: stores through out could alias it
        const PixelRect mixed = maskRegion(area);
        for (std::int64_t y = area.y0; y < area.y1; ++y) {
            const float* background = in[1].row(y);
            float* r = out.row(y);
            if (y < mixed.y0 || y >= mixed.y1) {
                std::memcpy(r, background, std::size_t(area.width()) * 4 * sizeof(float));
                continue;
            }
            const std::int64_t left = (mixed.x0 - area.x0) * 4, right = (mixed.x1 - area.x0) * 4;
            std::memcpy(r, background, std::size_t(left) * sizeof(float));
            std::memcpy(r + right, background + right, std::size_t(area.width() * 4 - right) * sizeof(float));
            const float* image = in[0].row(y);
            const float* mask = in[2].row(y);
            for (std::int64_t i = left; i < right; i += 4) {
                const Float4 b = loadPixel(background + i);
                storePixel(r + i, b + (loadPixel(image + i - left) - b) * greenOf(loadPixel(mask + i - left)));
            }
        }
    }

private:
    // Where the mask's green component may be other than 0.
    PixelRect maskRegion(const PixelRect& rect) const { return inputs()[2]->componentBounds(rect, 1); }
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
