// Scan conversion of triangles in window coordinates into a colour attachment, one fragment
// call per covered span of a row. Pixel (x, y) is covered when its centre (x + 0.5, y + 0.5) is
// inside the triangle; a centre exactly on an edge belongs to the triangle whose interior lies
// to its right (x greater) or, for a horizontal edge, below it (y greater), so two triangles
// that share an edge cover each pixel of it once. Varyings are interpolated linearly in window
// space. Rows are spread over the shared oneTBB scheduler; within a row, triangles are drawn in
// order, so later triangles overwrite earlier ones as in the platform. A clear row, when given,
// fills every pixel of the attachment that no triangle covers (inside the clip or not), so a
// cleared attachment is written once.
#pragma once

#include <cstdint>
#include <vector>

#include "Metal/ShaderABI.h"

struct WindowVertex {
    double x = 0;
    double y = 0;
    float varyings[VX_MAX_VARYINGS] = {};
};

struct RasterTriangle {
    WindowVertex v[3];
};

// Pixels [x0, x1) × [y0, y1) of the attachment that may be written.
struct PixelRect {
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t x1 = 0;
    std::int64_t y1 = 0;
};

// clearRow: null, or one full row of the attachment in the clear colour.
void rasterizeTriangles(const std::vector<RasterTriangle>& triangles, PixelRect clip, const VXTextureArgument& target,
                        const VXShaderFunction& fragment, const VXArgumentTable& fragmentArguments,
                        const std::vector<std::uint8_t>* clearRow);
