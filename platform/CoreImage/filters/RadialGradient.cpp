// CIRadialGradient: colour0 within inputRadius0 of the centre, colour1 beyond inputRadius1,
// premultiplied colours mixed linearly in the distance between (worked out per pixel only near
// the ramp; elsewhere t is 0 or 1 and those colours are filled in). Reads no input. Extent infinite,
// except the bounding square of the outer radius when colour1 is clear.
#include <algorithm>
#include <cmath>
#include <cstring>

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
        const auto colourAt = [&](float t, float* p) {
            for (int c = 0; c < 4; ++c) p[c] = c0_[c] + (c1_[c] - c0_[c]) * t;
        };
        // Away from the ramp t is 0 (well inside r0) or 1 (well beyond r1): those pixels take
        // the colour that t gives, worked out once, and only the ramp's columns are computed.
        float inner[4], outer[4];
        colourAt(0.0f, inner);
        colourAt(1.0f, outer);
        const auto fill = [&](const float* colour, std::int64_t x0, std::int64_t x1, std::int64_t y) {
            float* p = out.row(y) + (x0 - area.x0) * 4;
            for (std::int64_t x = x0; x < x1; ++x, p += 4) std::memcpy(p, colour, 4 * sizeof(float));
        };
        for (std::int64_t y = area.y0; y < area.y1; ++y) {
            const double dy = double(y) + 0.5 - center_.y;
            const Columns ramp = rampColumns(dy, area);
            const Columns core = coreColumns(dy, ramp);
            fill(outer, area.x0, ramp.first, y);
            fill(inner, core.first, core.last, y);
            fill(outer, ramp.last, area.x1, y);
            float* p = out.row(y);
            for (std::int64_t x = ramp.first; x < ramp.last; ++x) {
                if (x == core.first) x = std::max(x, core.last);
                if (x >= ramp.last) break;
                const double dx = double(x) + 0.5 - center_.x;
                const auto t = static_cast<float>(std::clamp((std::sqrt(dx * dx + dy * dy) - r0_) * scale, 0.0, 1.0));
                colourAt(t, p + (x - area.x0) * 4);
            }
        }
    }

private:
    struct Columns {
        std::int64_t first, last;  // [first, last)
    };

    // Columns of the row (dy from the centre) that may lie within r1 + 1 of the centre, padded
    // so that every column outside lies beyond r1 + 1. The whole row when the shape is unusual
    // (r1 ≤ r0, a centre or radius that is not finite).
    Columns rampColumns(double dy, const PixelRect& area) const {
        if (!(r1_ > r0_) || !std::isfinite(center_.x) || !std::isfinite(dy) || !std::isfinite(r1_)) return {area.x0, area.x1};
        const double reach = r1_ + 1;
        if (!(std::fabs(dy) < reach)) return {area.x0, area.x0};
        const double half = std::sqrt(reach * reach - dy * dy) + 1;
        const std::int64_t first = std::clamp(clampToPixelLimit(std::floor(center_.x - half - 0.5)), area.x0, area.x1);
        return {first, std::clamp(clampToPixelLimit(std::ceil(center_.x + half + 0.5)), first, area.x1)};
    }

    // Columns within ramp that lie more than a pixel inside r0 (t is 0 there); may be empty.
    Columns coreColumns(double dy, const Columns& ramp) const {
        const double reach = r0_ - 1;
        if (!(r1_ > r0_) || !(reach > 2) || !std::isfinite(center_.x) || !(std::fabs(dy) < reach)) return {ramp.first, ramp.first};
        const double half = std::sqrt(reach * reach - dy * dy) - 2;
        if (!(half > 0)) return {ramp.first, ramp.first};
        // |x + 0.5 − cx| ≤ half: then |dx|² + dy² < reach².
        const std::int64_t first = std::clamp(clampToPixelLimit(std::ceil(center_.x - half - 0.5)), ramp.first, ramp.last);
        return {first, std::clamp(clampToPixelLimit(std::floor(center_.x + half - 0.5)) + 1, first, ramp.last)};
    }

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
