// "pelvor2": the input with every landmark point marked as an opaque green dot of radius
// kDotRadius pixels (pixels whose centres lie within it). Buffer 2: the points as float pairs
// in texture pixels; bytes 4: their number (int64). Without either, nothing is marked. The
// count never reaches past the buffer.
#include <cmath>

#include "KernelSupport.h"

namespace {

constexpr float kDotRadius = 3.0f;
constexpr VXFloat4 kDotColour{0.0f, 1.0f, 0.0f, 1.0f};

int64_t pointCount(const VXArgumentTable* a) {
    const VXBufferArgument& points = a->buffers[2];
    const VXBufferArgument& count = a->buffers[4];
    if (!points.bytes || !count.bytes || count.length < sizeof(int64_t)) return 0;
    int64_t n;
    std::memcpy(&n, count.bytes, sizeof n);
    return std::clamp<int64_t>(n, 0, static_cast<int64_t>(points.length / (2 * sizeof(float))));
}

void markPoints(const VXArgumentTable* a, VXThreadRect t) {
    const VXTextureArgument& in = a->textures[0];
    const VXTextureArgument& out = a->textures[1];
    const kernels::PixelRect r = kernels::insideOutput(t, out);
    if (r.empty()) return;
    for (uint32_t y = r.y0; y < r.y1; ++y) kernels::copyPixels(in, out, r.x0, r.x1, y);

    const int64_t n = pointCount(a);
    for (int64_t i = 0; i < n; ++i) {
        float p[2];
        std::memcpy(p, a->buffers[2].bytes + i * sizeof p, sizeof p);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
        // The dot's pixels within this threadgroup only.
        const float x0 = std::max(p[0] - kDotRadius - 0.5f, static_cast<float>(r.x0));
        const float x1 = std::min(p[0] + kDotRadius + 0.5f, static_cast<float>(r.x1));
        const float y0 = std::max(p[1] - kDotRadius - 0.5f, static_cast<float>(r.y0));
        const float y1 = std::min(p[1] + kDotRadius + 0.5f, static_cast<float>(r.y1));
        for (uint32_t y = static_cast<uint32_t>(std::max(y0, 0.0f)); static_cast<float>(y) < y1; ++y) {
            for (uint32_t x = static_cast<uint32_t>(std::max(x0, 0.0f)); static_cast<float>(x) < x1; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - p[0], dy = static_cast<float>(y) + 0.5f - p[1];
                if (dx * dx + dy * dy <= kDotRadius * kDotRadius) vxWrite(out, x, y, kDotColour);
            }
        }
    }
}

}  // namespace

VX_KERNEL(pelvor2, markPoints);
