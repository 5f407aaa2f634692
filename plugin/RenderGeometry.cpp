#include "plugin/RenderGeometry.h"

TileGeometry tileGeometry(FxRect image, FxRect tile) {
    TileGeometry g;
    g.W = static_cast<double>(image.right - image.left);
    g.H = static_cast<double>(image.top - image.bottom);
    g.ox = image.left < tile.left ? static_cast<double>(tile.left - image.left) : 0.0;
    g.oy = image.bottom < tile.bottom ? static_cast<double>(tile.bottom - image.bottom) : 0.0;
    return g;
}

std::vector<CGRect> targetRectangles(const std::vector<double>& v, const TileGeometry& g, CGPoint offset) {
    std::vector<CGRect> rects;
    for (std::size_t i = 0; i + 4 <= v.size(); i += 4) {
        rects.push_back(CGRectMake(v[i] * g.W - g.ox + offset.x, v[i + 1] * g.H - g.oy + offset.y, v[i + 2] * g.W,
                                   v[i + 3] * g.H));
    }
    return rects;
}

std::vector<std::vector<CGPoint>> landmarkPointLists(const std::vector<double>& v, const std::vector<CGRect>& rects) {
    std::vector<std::vector<CGPoint>> lists;
    const std::size_t perFace = kLandmarkPointsPerFace * 2;
    for (std::size_t start = 0; start + perFace <= v.size(); start += perFace) {
        std::vector<CGPoint> points;
        points.reserve(kLandmarkPointsPerFace);
        for (std::size_t k = start; k < start + perFace; k += 2) points.push_back({v[k], v[k + 1]});
        lists.push_back(std::move(points));
    }
    for (std::size_t i = 0; i < lists.size() && i < rects.size(); ++i) {
        const CGRect& r = rects[i];
        for (CGPoint& p : lists[i]) p = {p.x * r.size.width + r.origin.x, p.y * r.size.height + r.origin.y};
    }
    return lists;
}
