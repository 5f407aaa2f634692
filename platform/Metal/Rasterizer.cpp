#include "Metal/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "Metal/PixelAccess.h"

namespace {

// An edge in canonical order (a before b by y, then x), so both triangles that share it compute
// bit-identical crossings; `interiorRight` says on which side the triangle lies.
struct Edge {
    double ax, ay, bx, by;
    bool interiorRight;  // non-horizontal: interior at x > crossing; horizontal: interior at y > ay
    bool horizontal() const { return ay == by; }
    double crossing(double yc) const { return ax + (yc - ay) * (bx - ax) / (by - ay); }
};

struct Plane {
    double base, ddx, ddy;  // value at (x, y) = base + ddx·x + ddy·y
};

struct SetUpTriangle {
    Edge edges[3];
    Plane varyings[VX_MAX_VARYINGS];
    double yMin, yMax;
};

bool before(const WindowVertex& p, const WindowVertex& q) { return p.y < q.y || (p.y == q.y && p.x < q.x); }

// Twice the signed area of (a, b, c).
double orientation(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool setUp(const RasterTriangle& t, SetUpTriangle* out) {
    const WindowVertex* v = t.v;
    const double det = orientation(v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y);
    if (det == 0 || !std::isfinite(det)) return false;
    for (int i = 0; i < 3; ++i) {
        const WindowVertex* p = &v[i];
        const WindowVertex* q = &v[(i + 1) % 3];
        const WindowVertex& c = v[(i + 2) % 3];
        if (before(*q, *p)) std::swap(p, q);
        const double side = orientation(p->x, p->y, q->x, q->y, c.x, c.y);
        Edge& e = out->edges[i];
        e = {p->x, p->y, q->x, q->y, false};
        // Canonical a.y < b.y: the interior is at x > crossing when c lies clockwise of a→b (side < 0).
        // Horizontal (a.x < b.x): the interior is below (y greater) when side > 0.
        e.interiorRight = e.horizontal() ? side > 0 : side < 0;
    }
    for (int k = 0; k < VX_MAX_VARYINGS; ++k) {
        const double f0 = v[0].varyings[k], f1 = v[1].varyings[k], f2 = v[2].varyings[k];
        const double ddx = ((f1 - f0) * (v[2].y - v[0].y) - (f2 - f0) * (v[1].y - v[0].y)) / det;
        const double ddy = ((f2 - f0) * (v[1].x - v[0].x) - (f1 - f0) * (v[2].x - v[0].x)) / det;
        out->varyings[k] = {f0 - ddx * v[0].x - ddy * v[0].y, ddx, ddy};
    }
    out->yMin = std::min({v[0].y, v[1].y, v[2].y});
    out->yMax = std::max({v[0].y, v[1].y, v[2].y});
    return true;
}

// The covered pixels [*first, *last] of row centre yc; false when none.
bool span(const SetUpTriangle& t, double yc, std::int64_t* first, std::int64_t* last) {
    if (yc < t.yMin || yc > t.yMax) return false;
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    for (const Edge& e : t.edges) {
        if (e.horizontal()) {
            if (e.interiorRight ? yc < e.ay : yc >= e.ay) return false;
            continue;
        }
        const double x = e.crossing(yc);
        if (e.interiorRight) {
            lo = std::max(lo, x);
        } else {
            hi = std::min(hi, x);
        }
    }
    if (!(lo < hi)) return false;
    constexpr double reach = 1e15;  // far beyond any attachment, still exact in int64
    lo = std::max(lo, -reach);
    hi = std::min(hi, reach);
    // Centres on a left edge (lo) are inside, on a right edge (hi) outside; exact comparisons
    // against the shared crossing keep neighbouring triangles apart.
    std::int64_t i = static_cast<std::int64_t>(std::floor(lo));
    while (i + 0.5 < lo) ++i;
    while (i - 0.5 >= lo) --i;
    std::int64_t j = static_cast<std::int64_t>(std::floor(hi));
    while (j + 0.5 >= hi) --j;
    while (j + 1.5 < hi) ++j;
    *first = i;
    *last = j;
    return i <= j;
}

template <std::uint64_t Format>
void storeSpanOf(std::uint8_t* out, const float* colours, std::uint32_t count) {
    constexpr std::size_t pixelBytes = MTLPixelFormatBytesPerPixel(Format);
    for (std::uint32_t k = 0; k < count; ++k, out += pixelBytes, colours += 4) {
        vxStorePixelOf<Format>(out, {colours[0], colours[1], colours[2], colours[3]});
    }
}

// The fragment colours of a span into the attachment, dispatching on its format once.
void storeSpan(std::uint8_t* out, std::uint64_t format, const float* colours, std::uint32_t count) {
    switch (format) {
    case MTLPixelFormatBGRA8Unorm: return storeSpanOf<MTLPixelFormatBGRA8Unorm>(out, colours, count);
    case MTLPixelFormatRGBA16Float: return storeSpanOf<MTLPixelFormatRGBA16Float>(out, colours, count);
    case MTLPixelFormatRGBA32Float: return storeSpanOf<MTLPixelFormatRGBA32Float>(out, colours, count);
    default: return;
    }
}

// Pixels [x0, x1) of a row := the clear row's.
void fillFromRow(std::uint8_t* row, const std::vector<std::uint8_t>& clearRow, std::size_t pixelBytes, std::int64_t x0,
                 std::int64_t x1) {
    if (x0 < x1) std::memcpy(row + x0 * pixelBytes, clearRow.data() + x0 * pixelBytes, (x1 - x0) * pixelBytes);
}

// Clears the pixels of a row outside every covered span (inclusive pairs, sorted here).
void clearUncovered(std::uint8_t* row, std::vector<std::pair<std::int64_t, std::int64_t>>& covered, std::int64_t width,
                    const std::vector<std::uint8_t>& clearRow, std::size_t pixelBytes) {
    std::sort(covered.begin(), covered.end());
    std::int64_t next = 0;
    for (const auto& [first, last] : covered) {
        fillFromRow(row, clearRow, pixelBytes, next, first);
        next = std::max(next, last + 1);
    }
    fillFromRow(row, clearRow, pixelBytes, next, width);
}

}  // namespace

void rasterizeTriangles(const std::vector<RasterTriangle>& triangles, PixelRect clip, const VXTextureArgument& target,
                        const VXShaderFunction& fragment, const VXArgumentTable& fragmentArguments,
                        const std::vector<std::uint8_t>* clearRow) {
    std::vector<SetUpTriangle> setUpTriangles;
    for (const RasterTriangle& t : triangles) {
        SetUpTriangle s;
        if (setUp(t, &s)) setUpTriangles.push_back(s);
    }
    const bool drawable = !setUpTriangles.empty() && clip.x0 < clip.x1 && clip.y0 < clip.y1;
    if (!drawable && !clearRow) return;
    const bool toTarget = fragment.fragmentOutput == VX_FRAGMENT_OUTPUT_TARGET;
    const std::size_t pixelBytes = MTLPixelFormatBytesPerPixel(target.pixelFormat);
    const std::int64_t width = target.width;
    const std::int64_t rowsBegin = clearRow ? 0 : clip.y0, rowsEnd = clearRow ? target.height : clip.y1;

    tbb::parallel_for(tbb::blocked_range<std::int64_t>(rowsBegin, rowsEnd), [&](const tbb::blocked_range<std::int64_t>& rows) {
        std::vector<float> colours(toTarget || !drawable ? 0 : static_cast<std::size_t>(clip.x1 - clip.x0) * 4);
        std::vector<std::pair<std::int64_t, std::int64_t>> covered;
        for (std::int64_t y = rows.begin(); y != rows.end(); ++y) {
            std::uint8_t* row = target.bytes + static_cast<std::uint64_t>(y) * target.bytesPerRow;
            covered.clear();
            const double yc = static_cast<double>(y) + 0.5;
            const bool rowInClip = drawable && y >= clip.y0 && y < clip.y1;
            for (std::size_t i = 0; rowInClip && i < setUpTriangles.size(); ++i) {
                const SetUpTriangle& t = setUpTriangles[i];
                std::int64_t first = 0, last = 0;
                if (!span(t, yc, &first, &last)) continue;
                first = std::max(first, clip.x0);
                last = std::min(last, clip.x1 - 1);
                if (first > last) continue;
                covered.emplace_back(first, last);
                VXFragmentSpan s{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(y),
                                 static_cast<std::uint32_t>(last - first + 1), {}, {}};
                const double xc = static_cast<double>(first) + 0.5;
                for (int k = 0; k < VX_MAX_VARYINGS; ++k) {
                    const Plane& p = t.varyings[k];
                    s.varyings[k] = static_cast<float>(p.base + p.ddx * xc + p.ddy * yc);
                    s.varyingsStep[k] = static_cast<float>(p.ddx);
                }
                if (toTarget) {
                    fragment.entry.fragmentToTarget(&fragmentArguments, &s, &target);
                } else {
                    fragment.entry.fragment(&fragmentArguments, &s, colours.data());
                    storeSpan(row + first * pixelBytes, target.pixelFormat, colours.data(), s.count);
                }
            }
            if (clearRow) clearUncovered(row, covered, width, *clearRow, pixelBytes);
        }
    });
}
