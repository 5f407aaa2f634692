// A copy kernel: the cheapest full-frame dispatch, to measure what the dispatch itself costs.
#include <algorithm>
#include <cstring>

#include "Metal/PixelAccess.h"
#include "Metal/ShaderABI.h"

namespace {

void copyByRows(const VXArgumentTable* a, VXThreadRect t) {
    const VXTextureArgument& in = a->textures[0];
    const VXTextureArgument& out = a->textures[1];
    if (t.x >= out.width || t.y >= out.height) return;
    const uint32_t width = std::min(t.width, out.width - t.x);
    const uint64_t pixel = MTLPixelFormatBytesPerPixel(out.pixelFormat);
    for (uint32_t y = t.y; y < t.y + t.height && y < out.height; ++y) {
        std::memcpy(vxPixelAddress(out, t.x, y), vxPixelAddress(in, t.x, y), width * pixel);
    }
}

// The same through the per-pixel float path that real kernels use.
void copyByPixels(const VXArgumentTable* a, VXThreadRect t) {
    const VXTextureArgument& in = a->textures[0];
    const VXTextureArgument& out = a->textures[1];
    for (uint32_t y = t.y; y < t.y + t.height && y < out.height; ++y) {
        for (uint32_t x = t.x; x < t.x + t.width && x < out.width; ++x) vxWrite(out, x, y, vxRead(in, x, y));
    }
}

}  // namespace

VX_SHADER_LIBRARY();
VX_KERNEL(copyRows, copyByRows);
VX_KERNEL(copyPixels, copyByPixels);
