// Views of premultiplied float RGBA pixels over a PixelRect: `stride` floats from one row to the
// next (0 for the shared clear row, which every row of a known-clear view points at). Views do
// not own their memory; the scratch arena of the tile being evaluated does.
#pragma once

#include <cassert>
#include <cstddef>

#include "CoreImage/engine/PixelRect.h"

struct TileView {
    PixelRect rect;
    const float* data = nullptr;
    std::ptrdiff_t stride = 0;
    bool clear = false;  // every pixel is (0, 0, 0, 0)

    const float* row(std::int64_t y) const {
        assert(y >= rect.y0 && y < rect.y1);
        return data + (y - rect.y0) * stride;
    }
    const float* at(std::int64_t x, std::int64_t y) const {
        assert(x >= rect.x0 && x < rect.x1);
        return row(y) + (x - rect.x0) * 4;
    }
    // The same pixels over a part of the rectangle.
    TileView subview(const PixelRect& r) const {
        if (r.empty()) return {};
        assert(rect.contains(r));
        return {r, data + (r.y0 - rect.y0) * stride + (r.x0 - rect.x0) * 4, stride, clear};
    }
};

struct MutableTile {
    PixelRect rect;
    float* data = nullptr;
    std::ptrdiff_t stride = 0;

    float* row(std::int64_t y) const {
        assert(y >= rect.y0 && y < rect.y1);
        return data + (y - rect.y0) * stride;
    }
    float* at(std::int64_t x, std::int64_t y) const { return row(y) + (x - rect.x0) * 4; }
    MutableTile subview(const PixelRect& r) const {
        assert(rect.contains(r));
        return {r, data + (r.y0 - rect.y0) * stride + (r.x0 - rect.x0) * 4, stride};
    }
    TileView view() const { return {rect, data, stride, false}; }
};
