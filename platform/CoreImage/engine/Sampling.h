// Bilinear sampling at a point of image space, pixel centres at (x + 0.5, y + 0.5). The view
// must cover the 2 × 2 pixels around the point: bilinearFootprint() gives that rectangle.
#pragma once

#include <cmath>

#include "CoreImage/engine/Float4.h"
#include "CoreImage/engine/Tile.h"

inline void sampleBilinear(const TileView& in, double x, double y, float* out) {
    const double u = x - 0.5, v = y - 0.5;
    const double fu = std::floor(u), fv = std::floor(v);
    const auto i = static_cast<std::int64_t>(fu), j = static_cast<std::int64_t>(fv);
    const auto wx = static_cast<float>(u - fu), wy = static_cast<float>(v - fv);
    // All four components at once: the same operations per lane as one component at a time.
    const Float4 p00 = loadPixel(in.at(i, j)), p10 = loadPixel(in.at(i + 1, j));
    const Float4 p01 = loadPixel(in.at(i, j + 1)), p11 = loadPixel(in.at(i + 1, j + 1));
    const Float4 bottom = p00 + (p10 - p00) * splat(wx);
    const Float4 top = p01 + (p11 - p01) * splat(wx);
    storePixel(out, bottom + (top - bottom) * splat(wy));
}

// The pixels that sampleBilinear reads for points inside the box [x0, x1] × [y0, y1].
inline PixelRect bilinearFootprint(double x0, double y0, double x1, double y1) {
    return {clampToPixelLimit(std::floor(x0 - 0.5)), clampToPixelLimit(std::floor(y0 - 0.5)),
            clampToPixelLimit(std::floor(x1 - 0.5)) + 2, clampToPixelLimit(std::floor(y1 - 0.5)) + 2};
}
