// CIBumpDistortion: with d = |p − c|, t = clamp(1 − d/R, 0, 1) and f = 1 − scale·t²(3 − 2t),
// output pixel p samples the input bilinearly at c + (p − c)·f; pixels with d ≥ R are the input's
// own. Reads the output rectangle and, when it meets the lens, the lens's sampling reach; solid
// where all it reads is.
// Extent: the input's ∪ the square c ± R.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CoreImage/CIFilter.h"
#include "CoreImage/engine/Sampling.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {

class BumpDistortionNode final : public RecipeNode {
public:
    BumpDistortionNode(RecipeNodePtr input, CGPoint center, double radius, double scale)
        : RecipeNode("CIBumpDistortion", {input},
                     CGRectUnion(input->extent(), CGRectMake(center.x - radius, center.y - radius, 2 * radius, 2 * radius))),
          center_(center), radius_(radius), scale_(scale),
          lens_(pixelCover(CGRectMake(center.x - radius, center.y - radius, 2 * radius, 2 * radius))),
          // f is linear in t²(3 − 2t) ∈ [0, 1], so it stays between 1 and 1 − scale.
          fMin_(std::min(1.0, 1 - scale)), fMax_(std::max(1.0, 1 - scale)) {}

    PixelRect contentBounds(const PixelRect& rect) const override {
        const PixelRect inside = rect.intersect(pixelExtent());
        return inside.empty() || inputs()[0]->isClearIn(regionOfInterest(0, inside)) ? PixelRect{} : inside;
    }
    std::optional<std::size_t> passthroughInput(const PixelRect& rect) const override {
        if (rect.intersect(lens_).empty()) return 0;
        return std::nullopt;
    }
    PixelRect regionOfInterest(std::size_t, const PixelRect& rect) const override {
        if (rect.intersect(lens_).empty()) return rect;
        const auto [qx0, qx1] = sampledSpan(rect.x0, rect.x1, center_.x);
        const auto [qy0, qy1] = sampledSpan(rect.y0, rect.y1, center_.y);
        return rect.unite(bilinearFootprint(qx0, qy0, qx1, qy1));
    }
    std::int64_t reach() const override {
        return static_cast<std::int64_t>(std::min(4096.0, std::ceil(radius_ * std::max(1.0, std::fabs(fMin_)))));
    }

    void render(const MutableTile& out, std::span<const TileView> in, ScratchArena&) const override {
        const PixelRect area = out.rect;  // a copy: stores through out could alias it
        const auto copy = [&](std::int64_t x0, std::int64_t x1, std::int64_t y) {
            if (x1 > x0) std::memcpy(out.at(x0, y), in[0].at(x0, y), std::size_t(x1 - x0) * 4 * sizeof(float));
        };
        for (std::int64_t y = area.y0; y < area.y1; ++y) {
            const double dy = double(y) + 0.5 - center_.y;
            // Columns of the row that may lie in the lens, padded so that every column outside
            // is at least a pixel beyond the radius: those keep the input's pixels.
            const auto [lo, hi] = lensColumns(dy, area.x0, area.x1);
            copy(area.x0, lo, y);
            copy(hi, area.x1, y);
            float* p = out.at(lo, y);
            for (std::int64_t x = lo; x < hi; ++x, p += 4) {
                const double dx = double(x) + 0.5 - center_.x;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d >= radius_) {
                    const float* s = in[0].at(x, y);
                    p[0] = s[0], p[1] = s[1], p[2] = s[2], p[3] = s[3];
                    continue;
                }
                const double t = std::clamp(1 - d / radius_, 0.0, 1.0);
                const double f = 1 - scale_ * t * t * (3 - 2 * t);
                sampleBilinear(in[0], center_.x + dx * f, center_.y + dy * f, p);
            }
        }
    }

protected:
    bool solidIn(const PixelRect& rect) const override {
        return pixelExtent().contains(rect) && inputs()[0]->isSolidIn(regionOfInterest(0, rect));
    }

private:
    std::pair<std::int64_t, std::int64_t> lensColumns(double dy, std::int64_t x0, std::int64_t x1) const {
        if (!(std::fabs(dy) < radius_ + 1)) return {x0, x0};
        const double half = std::sqrt(std::max(0.0, radius_ * radius_ - dy * dy)) + 1;
        const double first = std::floor(center_.x - half - 0.5), last = std::ceil(center_.x + half + 0.5);
        const std::int64_t lo = std::clamp(clampToPixelLimit(first), x0, x1);
        return {lo, std::clamp(clampToPixelLimit(last), lo, x1)};
    }

    // The span of sample coordinates c + δ·f along one axis for the pixel centres of [p0, p1)
    // inside the lens: δ and f each range over an interval, so the ends are corner products.
    std::pair<double, double> sampledSpan(std::int64_t p0, std::int64_t p1, double c) const {
        const double d0 = std::max(double(p0) + 0.5 - c, -radius_);
        const double d1 = std::min(double(p1) - 0.5 - c, radius_);
        const double corners[4] = {d0 * fMin_, d0 * fMax_, d1 * fMin_, d1 * fMax_};
        return {c + *std::min_element(corners, corners + 4), c + *std::max_element(corners, corners + 4)};
    }

    CGPoint center_;
    double radius_, scale_;
    PixelRect lens_;
    double fMin_, fMax_;
};

std::shared_ptr<CIImage> makeOutput(const CIFilterValues& v) {
    const std::shared_ptr<CIImage>& image = v.image(kCIInputImageKey);
    const CIVector center = v.vector(kCIInputCenterKey);
    const double radius = v.number(kCIInputRadiusKey);
    const double scale = v.number(kCIInputScaleKey);
    if (radius < 0.001 || std::fabs(scale) < 0.001) return image;
    return std::make_shared<CIImage>(
        std::make_shared<BumpDistortionNode>(image->recipe(), CGPoint{center.X(), center.Y()}, radius, scale));
}

}  // namespace

const CIFilterDefinition& bumpDistortionFilter() {
    static const CIFilterDefinition definition{"CIBumpDistortion",
                                               {{kCIInputImageKey, CIInputKind::Image, {}},
                                                {kCIInputCenterKey, CIInputKind::Vector, CIVector(150, 150)},
                                                {kCIInputRadiusKey, CIInputKind::Number, CINumber(300)},
                                                {kCIInputScaleKey, CIInputKind::Number, CINumber(0.5)}},
                                               makeOutput};
    return definition;
}
