// Affine transforms of the plane: x' = a·x + c·y + tx, y' = b·x + d·y + ty, as the platform's
// graphics API writes them. Header-only values.
#pragma once

#include <optional>

#include "CoreGraphics/CGRectOps.h"

struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
inline CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t) { return t == CGAffineTransformIdentity; }

inline CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// The inverse; nothing for a singular transform (the platform returns it unchanged instead).
inline std::optional<CGAffineTransform> CGAffineTransformInvertIfPossible(const CGAffineTransform& t) {
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0) return std::nullopt;
    const double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    return CGAffineTransform{a, b, c, d, -(a * t.tx + c * t.ty), -(b * t.tx + d * t.ty)};
}

// The bounding box of the transformed rectangle; null and infinite rectangles stay as they are.
inline CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t) {
    if (CGRectIsNull(r) || CGRectIsInfinite(r)) return r;
    const CGPoint corners[4] = {{CGRectGetMinX(r), CGRectGetMinY(r)}, {CGRectGetMaxX(r), CGRectGetMinY(r)},
                                {CGRectGetMinX(r), CGRectGetMaxY(r)}, {CGRectGetMaxX(r), CGRectGetMaxY(r)}};
    CGRect box = CGRectNull;
    for (const CGPoint& corner : corners) {
        const CGPoint p = CGPointApplyAffineTransform(corner, t);
        box = CGRectUnion(box, {p, {0, 0}});
    }
    return box;
}
