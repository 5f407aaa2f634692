// Bilinear sampling at a point of image space, pixel centres at (x + 0.5, y + 0.5). The view
// must cover the 2 × 2 pixels around the point: bilinearFootprint() gives that rectangle.
#pragma once

#include <cmath>

#include "CoreImage/engine/Tile.h"

inline void sampleBilinear(const TileView& in, double x, double y, float* out) {
    const double u = x - 0.5, v = y - 0.5;
    const double fu = std::floor(u), fv = std::floor(v);
    const auto i = static_cast<std::int64_t>(fu), j = static_cast<std::int64_t>(fv);
    const auto wx = static_cast<float>(u - fu), wy = static_cast<float>(v - fv);
    const float* p00 = in.at(i, j);
    const float* p10 = in.at(i + 1, j);
    const float* p01 = in.at(i, j + 1);
    const float* p11 = in.at(i + 1, j + 1);
    for (int c = 0; c < 4; ++c) {
        const float bottom = p00[c] + (p10[c] - p00[c]) * wx;
        const float top = p01[c] + (p11[c] - p01[c]) * wx;
        out[c] = bottom + (top - bottom) * wy;
    }
}

// The pixels that sampleBilinear reads for points inside the box [x0, x1] × [y0, y1].
inline PixelRect bilinearFootprint(double x0, double y0, double x1, double y1) {
    return {clampToPixelLimit(std::floor(x0 - 0.5)), clampToPixelLimit(std::floor(y0 - 0.5)),
            clampToPixelLimit(std::floor(x1 - 0.5)) + 2, clampToPixelLimit(std::floor(y1 - 0.5)) + 2};
}
