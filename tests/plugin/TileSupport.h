// BGRA tiles for render tests: a patterned source and an empty destination over one surface each.
#pragma once

#include <cstring>

#include "FxPlug/FxImageTile.h"
#include "Metal/MTLDevice.h"

inline std::shared_ptr<FxImageTile> bgraTile(FxRect image, FxRect tile, bool patterned) {
    IOSurfaceProperties props;
    props.width = static_cast<std::size_t>(tile.right - tile.left);
    props.height = static_cast<std::size_t>(tile.top - tile.bottom);
    auto surface = IOSurface::make(props);
    if (patterned) {
        for (std::size_t y = 0; y < props.height; ++y)
            for (std::size_t x = 0; x < props.width; ++x) {
                std::uint8_t* p = surface->rowAddress(y) + 4 * x;
                p[0] = static_cast<std::uint8_t>(x * 7);
                p[1] = static_cast<std::uint8_t>(y * 13);
                p[2] = static_cast<std::uint8_t>(x + y);
                p[3] = 255;
            }
    }
    return std::make_shared<FxImageTile>(image, tile, surface, MTLCreateSystemDefaultDevice()->registryID());
}

inline bool samePixels(const FxImageTile& a, const FxImageTile& b) {
    const auto& sa = *a.ioSurface();
    const auto& sb = *b.ioSurface();
    if (sa.width() != sb.width() || sa.height() != sb.height()) return false;
    for (std::size_t y = 0; y < sa.height(); ++y)
        if (std::memcmp(sa.rowAddress(y), sb.rowAddress(y), sa.width() * 4) != 0) return false;
    return true;
}
