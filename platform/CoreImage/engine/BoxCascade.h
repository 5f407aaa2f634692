// Three box filters along each axis of a tile, in exact arithmetic: inputs are quantized to
// multiples of 2^-20 and every intermediate is a whole number held in a double (sums stay below
// 2^53), so a running sum gives the same value wherever it started. That makes each output pixel
// a pure function of its input window, and tiles stitch exactly.
#pragma once

#include <array>

#include "CoreImage/engine/ScratchArena.h"

// out.rect grown by reach on every side must be covered by in, where reach is the sum of
// (width − 1) / 2 over the (odd) widths.
void boxCascade(const TileView& in, const MutableTile& out, const std::array<std::int64_t, 3>& widths,
                std::int64_t reach, ScratchArena& arena);
