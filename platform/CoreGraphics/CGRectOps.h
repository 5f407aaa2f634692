// Rectangle arithmetic of the platform's graphics API: union, intersection, integral cover,
// inset. Null and infinite rectangles behave as the platform's do.
#pragma once

#include <cmath>

#include "CoreGraphics/CGGeometry.h"

// The rectangle with non-negative width and height covering the same area.
inline CGRect CGRectStandardize(const CGRect& r) {
    if (CGRectIsNull(r)) return r;
    return {{CGRectGetMinX(r), CGRectGetMinY(r)}, {CGRectGetWidth(r), CGRectGetHeight(r)}};
}

inline CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    if (CGRectIsInfinite(a) || CGRectIsInfinite(b)) return CGRectInfinite;
    const double x0 = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    const double y0 = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    const double x1 = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const double y1 = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// CGRectNull when the rectangles do not overlap (touching edges give a zero-size rectangle).
inline CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    if (CGRectIsInfinite(a)) return CGRectStandardize(b);
    if (CGRectIsInfinite(b)) return CGRectStandardize(a);
    const double x0 = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    const double y0 = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    const double x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const double y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    if (x1 < x0 || y1 < y0) return CGRectNull;
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// The smallest rectangle with whole-number edges that contains r.
inline CGRect CGRectIntegral(const CGRect& r) {
    if (CGRectIsNull(r) || CGRectIsInfinite(r)) return r;
    const double x0 = std::floor(CGRectGetMinX(r)), y0 = std::floor(CGRectGetMinY(r));
    const double x1 = std::ceil(CGRectGetMaxX(r)), y1 = std::ceil(CGRectGetMaxY(r));
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// Moves every edge inward by dx, dy (outward when negative); CGRectNull when nothing is left.
inline CGRect CGRectInset(const CGRect& r, double dx, double dy) {
    if (CGRectIsNull(r) || CGRectIsInfinite(r)) return r;
    const CGRect s = CGRectStandardize(r);
    const double w = s.size.width - 2 * dx, h = s.size.height - 2 * dy;
    if (w < 0 || h < 0) return CGRectNull;
    return {{s.origin.x + dx, s.origin.y + dy}, {w, h}};
}
