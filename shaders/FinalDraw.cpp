// The final draw: one textured quad over the destination tile.
//
// vertexShader: buffer 0 holds the quad's vertices, each a position in pixels with the origin at
//   the centre of the tile followed by a texture coordinate (four floats, 16 bytes); buffer 1
//   holds the viewport size as two uint32 (width, height). Positions map to clip space by
//   dividing by half the viewport size; the texture coordinate is passed on as varyings 0 and 1.
//   A vertex beyond the end of buffer 0, or a zero viewport, is dropped.
// fragmentShader: texture 0 is sampled at the nearest texel (clamped to the edge), so a texture
//   of the tile's size is copied exactly; texture coordinate (0, 0) is texel row 0. Bytes 0 hold
//   a float that scales all four (premultiplied) components (1 when absent). Bytes 2 hold a flag
//   that the frame went through the effect; the colour does not depend on it. Without a
//   texture (or one of a format it cannot read) the span is transparent (0, 0, 0, 0).
#include <algorithm>
#include <cstring>

#include "Metal/PixelAccess.h"
#include "Metal/ShaderABI.h"

namespace {

struct QuadVertex {
    float position[2];
    float textureCoordinate[2];
};

void quadVertex(const VXArgumentTable* arguments, uint32_t vertexID, VXVertexOut* out) {
    const VXBufferArgument& vertices = arguments->buffers[0];
    const VXBufferArgument& viewport = arguments->buffers[1];
    uint32_t size[2] = {0, 0};
    if (viewport.bytes && viewport.length >= sizeof size) std::memcpy(size, viewport.bytes, sizeof size);
    if (!vertices.bytes || (uint64_t{vertexID} + 1) * sizeof(QuadVertex) > vertices.length || !size[0] || !size[1]) {
        out->position[3] = 0;  // dropped
        return;
    }
    QuadVertex v;
    std::memcpy(&v, vertices.bytes + vertexID * sizeof(QuadVertex), sizeof v);
    out->position[0] = v.position[0] / (static_cast<float>(size[0]) * 0.5f);
    out->position[1] = v.position[1] / (static_cast<float>(size[1]) * 0.5f);
    out->position[2] = 0;
    out->position[3] = 1;
    out->varyings[0] = v.textureCoordinate[0];
    out->varyings[1] = v.textureCoordinate[1];
}

// Clamped first, so truncation is the floor (and stays a plain conversion).
uint32_t nearestTexel(float coordinate, uint32_t size) {
    return static_cast<uint32_t>(std::clamp(coordinate * static_cast<float>(size), 0.0f, static_cast<float>(size - 1)));
}

template <std::uint64_t Format>
void sampleSpan(const VXTextureArgument& texture, const VXFragmentSpan* span, float scale, float* rgbaOut) {
    for (uint32_t k = 0; k < span->count; ++k) {
        const float u = span->varyings[0] + static_cast<float>(k) * span->varyingsStep[0];
        const float v = span->varyings[1] + static_cast<float>(k) * span->varyingsStep[1];
        const VXFloat4 c = vxLoadPixelOf<Format>(
            vxPixelAddress(texture, nearestTexel(u, texture.width), nearestTexel(v, texture.height)));
        float* out = rgbaOut + 4 * k;
        out[0] = c.r * scale;
        out[1] = c.g * scale;
        out[2] = c.b * scale;
        out[3] = c.a * scale;
    }
}

void nearestTexelFragment(const VXArgumentTable* arguments, const VXFragmentSpan* span, float* rgbaOut) {
    const VXTextureArgument& texture = arguments->textures[0];
    float scale = 1.0f;
    const VXBufferArgument& scaleBytes = arguments->buffers[0];
    if (scaleBytes.bytes && scaleBytes.length >= sizeof scale) std::memcpy(&scale, scaleBytes.bytes, sizeof scale);
    switch (texture.bytes && texture.width && texture.height ? texture.pixelFormat : MTLPixelFormatInvalid) {
    case MTLPixelFormatBGRA8Unorm: return sampleSpan<MTLPixelFormatBGRA8Unorm>(texture, span, scale, rgbaOut);
    case MTLPixelFormatRGBA16Float: return sampleSpan<MTLPixelFormatRGBA16Float>(texture, span, scale, rgbaOut);
    case MTLPixelFormatRGBA32Float: return sampleSpan<MTLPixelFormatRGBA32Float>(texture, span, scale, rgbaOut);
    default: std::fill(rgbaOut, rgbaOut + 4 * span->count, 0.0f);
    }
}

}  // namespace

VX_VERTEX(vertexShader, quadVertex);
VX_FRAGMENT(fragmentShader, nearestTexelFragment);
