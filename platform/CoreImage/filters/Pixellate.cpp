// CIPixellate: square cells of side inputScale centred on inputCenter + k·scale; every pixel of
// a cell takes the input pixel under the cell's centre (no average). A pixel belongs to the cell
// that holds its centre. Reads the bounding box of the sampled centres. Extent: the input's grown
// by floor(scale / 2), made integral.
#include <cmath>

#include "CoreImage/CIFilter.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {

class PixellateNode final : public RecipeNode {
public:
    PixellateNode(RecipeNodePtr input, CGPoint center, double scale)
        : RecipeNode("CIPixellate", {input}, grownExtent(*input, scale)), center_(center), scale_(scale) {}

    PixelRect contentBounds(const PixelRect& rect) const override {
        const PixelRect inside = rect.intersect(pixelExtent());
        return inside.empty() || inputs()[0]->isClearIn(regionOfInterest(0, inside)) ? PixelRect{} : inside;
    }
    PixelRect regionOfInterest(std::size_t, const PixelRect& rect) const override {
        if (rect.empty()) return {};
        return {sampleOf(rect.x0, center_.x), sampleOf(rect.y0, center_.y), sampleOf(rect.x1 - 1, center_.x) + 1,
                sampleOf(rect.y1 - 1, center_.y) + 1};
    }
    std::int64_t reach() const override { return static_cast<std::int64_t>(std::ceil(scale_ / 2)); }

    void render(const MutableTile& out, std::span<const TileView> in, ScratchArena& arena) const override {
        // Columns map to the same sampled column on every row.
        auto* columns = arena.allocate<std::int64_t>(std::size_t(out.rect.width()));
        for (std::int64_t x = out.rect.x0; x < out.rect.x1; ++x)
            columns[x - out.rect.x0] = (sampleOf(x, center_.x) - in[0].rect.x0) * 4;
        const std::int64_t width = out.rect.width();
        for (std::int64_t y = out.rect.y0; y < out.rect.y1; ++y) {
            const float* source = in[0].row(sampleOf(y, center_.y));
            float* p = out.row(y);
            for (std::int64_t i = 0; i < width; ++i, p += 4) {
                const float* s = source + columns[i];
                p[0] = s[0], p[1] = s[1], p[2] = s[2], p[3] = s[3];
            }
        }
    }

private:
    static CGRect grownExtent(const RecipeNode& input, double scale) {
        const double grow = std::floor(scale / 2);
        return CGRectIntegral(CGRectInset(input.extent(), -grow, -grow));
    }
    // The pixel under the centre of the cell that holds pixel coordinate p along one axis.
    std::int64_t sampleOf(std::int64_t p, double center) const {
        const double cell = std::floor((double(p) + 0.5 - center) / scale_ + 0.5);
        return clampToPixelLimit(std::floor(center + cell * scale_));
    }

    CGPoint center_;
    double scale_;
};

std::shared_ptr<CIImage> makeOutput(const CIFilterValues& v) {
    const CIVector center = v.vector(kCIInputCenterKey);
    // Cells smaller than a pixel would sample every pixel anyway; keep the scale usable.
    const double scale = std::max(1.0, v.number(kCIInputScaleKey));
    return std::make_shared<CIImage>(
        std::make_shared<PixellateNode>(v.image(kCIInputImageKey)->recipe(), CGPoint{center.X(), center.Y()}, scale));
}

}  // namespace

const CIFilterDefinition& pixellateFilter() {
    static const CIFilterDefinition definition{"CIPixellate",
                                               {{kCIInputImageKey, CIInputKind::Image, {}},
                                                {kCIInputCenterKey, CIInputKind::Vector, CIVector(150, 150)},
                                                {kCIInputScaleKey, CIInputKind::Number, CINumber(8)}},
                                               makeOutput};
    return definition;
}
