#include "CoreImage/engine/nodes/CropNode.h"

#include <cstring>

void CropNode::render(const MutableTile& out, std::span<const TileView> inputs, ScratchArena&) const {
    const PixelRect keep = out.rect.intersect(kept_);
    for (std::int64_t y = out.rect.y0; y < out.rect.y1; ++y) {
        float* row = out.row(y);
        std::memset(row, 0, std::size_t(out.rect.width()) * 4 * sizeof(float));
        if (y >= keep.y0 && y < keep.y1)
            std::memcpy(out.at(keep.x0, y), inputs[0].at(keep.x0, y), std::size_t(keep.width()) * 4 * sizeof(float));
    }
}
