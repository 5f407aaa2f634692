// Shader functions that exercise the Metal stand-in.
#include <cstring>

#include "Metal/PixelAccess.h"
#include "Metal/ShaderABI.h"

namespace {

// Output pixel (x, y) := (x / 255, y / 255, input red, 1); reads texture 0, writes texture 1.
void writeGrid(const VXArgumentTable* a, VXThreadRect t) {
    const VXTextureArgument& in = a->textures[0];
    const VXTextureArgument& out = a->textures[1];
    for (uint32_t y = t.y; y < t.y + t.height && y < out.height; ++y) {
        for (uint32_t x = t.x; x < t.x + t.width && x < out.width; ++x) {
            const float red = x < in.width && y < in.height ? vxRead(in, x, y).r : 0.0f;
            vxWrite(out, x, y, {static_cast<float>(x) / 255.0f, static_cast<float>(y) / 255.0f, red, 1.0f});
        }
    }
}

// Every output pixel := the RGBA floats of bytes 0.
void fillWithBytes(const VXArgumentTable* a, VXThreadRect t) {
    VXFloat4 c;
    std::memcpy(&c, a->buffers[0].bytes, sizeof c);
    const VXTextureArgument& out = a->textures[1];
    for (uint32_t y = t.y; y < t.y + t.height && y < out.height; ++y) {
        for (uint32_t x = t.x; x < t.x + t.width && x < out.width; ++x) vxWrite(out, x, y, c);
    }
}

// Buffer 0: clip-space (x, y) per vertex; the vertex ID becomes varying 0.
void clipSpaceVertex(const VXArgumentTable* a, uint32_t id, VXVertexOut* out) {
    float xy[2];
    std::memcpy(xy, a->buffers[0].bytes + id * sizeof xy, sizeof xy);
    out->position[0] = xy[0];
    out->position[1] = xy[1];
    out->position[3] = 1;
    out->varyings[0] = static_cast<float>(id);
}

// Counts coverage: buffer 0 is a uint32 per pixel, buffer 1 the row length; colour is white.
void countCoverage(const VXArgumentTable* a, const VXFragmentSpan* s, float* rgba) {
    uint32_t width;
    std::memcpy(&width, a->buffers[1].bytes, sizeof width);
    auto* counts = reinterpret_cast<uint32_t*>(a->buffers[0].bytes);
    for (uint32_t k = 0; k < s->count; ++k) {
        ++counts[s->y * width + s->x + k];
        for (int c = 0; c < 4; ++c) rgba[4 * k + c] = 1.0f;
    }
}

}  // namespace

VX_SHADER_LIBRARY();
VX_KERNEL(gridKernel, writeGrid);
VX_KERNEL(fillKernel, fillWithBytes);
VX_VERTEX(clipVertex, clipSpaceVertex);
VX_FRAGMENT(countingFragment, countCoverage);
VX_SHADER_EXPORT const int notAFunction = 7;
