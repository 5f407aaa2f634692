// Pixel memory outside the engine (a texture's or a pixel buffer's) and the conversion of its
// rows to and from premultiplied float RGBA. Row 0 is y = 0. 8-bit values map to v / 255 and
// back rounded to nearest after clamping to [0, 1]; half floats round to nearest even.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "CoreImage/engine/Tile.h"

enum class PixelLayout { BGRA8, RGBA16Float, RGBA32Float };

struct PixelStore {
    std::uint8_t* base = nullptr;
    std::size_t bytesPerRow = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    PixelLayout layout = PixelLayout::BGRA8;

    PixelRect bounds() const { return {0, 0, width, height}; }
};

// Converts the store's pixels under out.rect (inside bounds()) into out.
void readPixels(const PixelStore& store, const MutableTile& out);
// Converts tile into the store, pixel (x, y) of the tile landing at (x - origin.x0, y - origin.y0)
// of the store; the caller keeps that inside bounds().
void writePixels(const TileView& tile, std::int64_t originX, std::int64_t originY, const PixelStore& store);

// Copies the bytes of rect (inside from's bounds) into the same layout, rect's pixel (x, y)
// landing at (x - originX, y - originY) of `to`.
void copyPixels(const PixelStore& from, const PixelRect& rect, std::int64_t originX, std::int64_t originY,
                const PixelStore& to);

// Whether every pixel of rect (inside bounds()) reads as solid: alpha exactly 1, components in
// [0, 1] and not −0. Only 8-bit stores are looked at (alpha 255 reads as 1, and bytes give no
// −0); other layouts answer false.
bool isSolidStore(const PixelStore& store, const PixelRect& rect);

float halfToFloat(std::uint16_t h);
std::uint16_t floatToHalf(float f);
