// CIRadialGradient: colour0 within inputRadius0 of the centre, colour1 beyond inputRadius1,
// premultiplied colours mixed linearly in the distance between. Reads no input. Extent infinite,
// except the bounding square of the outer radius when colour1 is clear.
#include <algorithm>
#include <cmath>

#include "CoreImage/CIFilter.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {

class RadialGradientNode final : public RecipeNode {
public:
    RadialGradientNode(CGPoint center, double r0, double r1, std::array<float, 4> c0, std::array<float, 4> c1)
        : RecipeNode("CIRadialGradient", {}, extentOf(center, r0, r1, c1)), center_(center), r0_(r0), r1_(r1),
          c0_(c0), c1_(c1) {}

    PixelRect regionOfInterest(std::size_t, const PixelRect&) const override { return {}; }

    void render(const MutableTile& out, std::span<const TileView>, ScratchArena&) const override {
        const PixelRect area = out.rect;  // a copy: stores through out could alias it
        const double scale = 1.0 / (r1_ - r0_);
        for (std::int64_t y = area.y0; y < area.y1; ++y) {
            const double dy = double(y) + 0.5 - center_.y;
            float* p = out.row(y);
            for (std::int64_t x = area.x0; x < area.x1; ++x, p += 4) {
                const double dx = double(x) + 0.5 - center_.x;
                const auto t = static_cast<float>(std::clamp((std::sqrt(dx * dx + dy * dy) - r0_) * scale, 0.0, 1.0));
                for (int c = 0; c < 4; ++c) p[c] = c0_[c] + (c1_[c] - c0_[c]) * t;
            }
        }
    }

private:
    static CGRect extentOf(CGPoint center, double r0, double r1, const std::array<float, 4>& c1) {
        const bool outerClear = c1 == std::array<float, 4>{0, 0, 0, 0};
        if (!outerClear || r1 < r0) return CGRectInfinite;
        return CGRectMake(center.x - r1, center.y - r1, 2 * r1, 2 * r1);
    }

    CGPoint center_;
    double r0_, r1_;
    std::array<float, 4> c0_, c1_;
};

std::shared_ptr<CIImage> makeOutput(const CIFilterValues& v) {
    const CIVector center = v.vector(kCIInputCenterKey);
    const double r0 = v.number("inputRadius0");
    double r1 = v.number("inputRadius1");
    if (std::fabs(r1 - r0) < 0.001) r1 = r0 + 0.001;
    return std::make_shared<CIImage>(std::make_shared<RadialGradientNode>(
        CGPoint{center.X(), center.Y()}, r0, r1, v.color("inputColor0").premultiplied(),
        v.color("inputColor1").premultiplied()));
}

}  // namespace

const CIFilterDefinition& radialGradientFilter() {
    static const CIFilterDefinition definition{
        "CIRadialGradient",
        {{kCIInputCenterKey, CIInputKind::Vector, CIVector(150, 150)},
         {"inputRadius0", CIInputKind::Number, CINumber(5)},
         {"inputRadius1", CIInputKind::Number, CINumber(100)},
         {"inputColor0", CIInputKind::Color, CIColor(1, 1, 1, 1)},
         {"inputColor1", CIInputKind::Color, CIColor(0, 0, 0, 1)}},
        makeOutput};
    return definition;
}
