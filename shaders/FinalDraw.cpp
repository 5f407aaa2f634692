// The final draw: one textured quad over the destination tile.
//
// vertexShader: buffer 0 holds the quad's vertices, each a position in pixels with the origin at
//   the centre of the tile followed by a texture coordinate (four floats, 16 bytes); buffer 1
//   holds the viewport size as two uint32 (width, height). Positions map to clip space by
//   dividing by half the viewport size; the texture coordinate is passed on as varyings 0 and 1.
//   A vertex beyond the end of buffer 0, or a zero viewport, is dropped.
// fragmentShader: texture 0 is sampled at the nearest texel (clamped to the edge), so a texture
//   of the tile's size is copied exactly; texture coordinate (0, 0) is texel row 0. Bytes 0 hold
//   a float that scales all four (premultiplied) components (1 when absent); at scale 1 a texel
//   of the attachment's format is copied bit for bit. Bytes 2 hold a flag that the frame went
//   through the effect; the colour does not depend on it. Without a texture (or one of a format
//   it cannot read) the span is transparent (0, 0, 0, 0). It writes the attachment directly, a
//   span in chunks: texel positions first, then runs of neighbouring texels copied at once.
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

// Clamped first (NaN to 0), so truncation is the floor; textures are far narrower than 2^31,
// so the signed conversion (one instruction per lane) is exact.
uint32_t nearestTexel(float coordinate, uint32_t size) {
    const float texel = coordinate * static_cast<float>(size);
    const float last = static_cast<float>(size - 1);
    return static_cast<uint32_t>(static_cast<int32_t>(texel > 0.0f ? (texel < last ? texel : last) : 0.0f));
}

constexpr uint32_t kChunk = 1024;

// Texel columns and rows of pixels [first, first + count) of the span. A texture coordinate
// that does not change along the span gives one row, worked out once.
void texelPositions(const VXTextureArgument& texture, const VXFragmentSpan& span, uint32_t first, uint32_t count,
                    uint32_t* columns, uint32_t* rows) {
    for (uint32_t k = 0; k < count; ++k) {
        columns[k] = nearestTexel(span.varyings[0] + static_cast<float>(first + k) * span.varyingsStep[0], texture.width);
    }
    if (span.varyingsStep[1] == 0.0f) {
        std::fill(rows, rows + count, nearestTexel(span.varyings[1], texture.height));
        return;
    }
    for (uint32_t k = 0; k < count; ++k) {
        rows[k] = nearestTexel(span.varyings[1] + static_cast<float>(first + k) * span.varyingsStep[1], texture.height);
    }
}

// Same format, scale 1: texels that lie side by side in one row are copied at once (usually
// the whole chunk).
void copyTexels(const VXTextureArgument& texture, const uint32_t* columns, const uint32_t* rows, uint32_t count,
                uint8_t* out) {
    const std::size_t pixelBytes = MTLPixelFormatBytesPerPixel(texture.pixelFormat);
    uint32_t bends = 0;  // bit operations only, so the check vectorises
    for (uint32_t k = 0; k < count; ++k) bends |= (rows[k] ^ rows[0]) | (columns[k] ^ (columns[0] + k));
    if (bends == 0) {
        std::memcpy(out, vxPixelAddress(texture, columns[0], rows[0]), count * pixelBytes);
        return;
    }
    for (uint32_t k = 0; k < count;) {
        uint32_t run = 1;
        while (k + run < count && rows[k + run] == rows[k] && columns[k + run] == columns[k] + run) ++run;
        std::memcpy(out + k * pixelBytes, vxPixelAddress(texture, columns[k], rows[k]), run * pixelBytes);
        k += run;
    }
}

template <std::uint64_t In, std::uint64_t Out>
void convertTexels(const VXTextureArgument& texture, const uint32_t* columns, const uint32_t* rows, uint32_t count,
                   float scale, uint8_t* out) {
    constexpr std::size_t pixelBytes = MTLPixelFormatBytesPerPixel(Out);
    for (uint32_t k = 0; k < count; ++k) {
        const VXFloat4 c = vxLoadPixelOf<In>(vxPixelAddress(texture, columns[k], rows[k]));
        vxStorePixelOf<Out>(out + k * pixelBytes, {c.r * scale, c.g * scale, c.b * scale, c.a * scale});
    }
}

template <std::uint64_t In>
void convertTexelsFrom(const VXTextureArgument& texture, const uint32_t* columns, const uint32_t* rows, uint32_t count,
                       float scale, const VXTextureArgument& target, uint8_t* out) {
    switch (target.pixelFormat) {
    case MTLPixelFormatBGRA8Unorm:
        return convertTexels<In, MTLPixelFormatBGRA8Unorm>(texture, columns, rows, count, scale, out);
    case MTLPixelFormatRGBA16Float:
        return convertTexels<In, MTLPixelFormatRGBA16Float>(texture, columns, rows, count, scale, out);
    case MTLPixelFormatRGBA32Float:
        return convertTexels<In, MTLPixelFormatRGBA32Float>(texture, columns, rows, count, scale, out);
    default: return;
    }
}

void nearestTexelFragment(const VXArgumentTable* arguments, const VXFragmentSpan* span, const VXTextureArgument* target) {
    const VXTextureArgument& texture = arguments->textures[0];
    uint8_t* out = vxPixelAddress(*target, span->x, span->y);
    const std::size_t pixelBytes = MTLPixelFormatBytesPerPixel(target->pixelFormat);
    float scale = 1.0f;
    const VXBufferArgument& scaleBytes = arguments->buffers[0];
    if (scaleBytes.bytes && scaleBytes.length >= sizeof scale) std::memcpy(&scale, scaleBytes.bytes, sizeof scale);
    const uint64_t format = texture.bytes && texture.width && texture.height ? texture.pixelFormat : MTLPixelFormatInvalid;
    if (MTLPixelFormatBytesPerPixel(format) == 0) {
        std::memset(out, 0, span->count * pixelBytes);  // zero bytes are (0, 0, 0, 0) in every format
        return;
    }
    uint32_t columns[kChunk], rows[kChunk];
    for (uint32_t first = 0; first < span->count; first += kChunk) {
        const uint32_t count = std::min(kChunk, span->count - first);
        texelPositions(texture, *span, first, count, columns, rows);
        uint8_t* chunkOut = out + first * pixelBytes;
        if (scale == 1.0f && format == target->pixelFormat) {
            copyTexels(texture, columns, rows, count, chunkOut);
            continue;
        }
        switch (format) {
        case MTLPixelFormatBGRA8Unorm:
            convertTexelsFrom<MTLPixelFormatBGRA8Unorm>(texture, columns, rows, count, scale, *target, chunkOut);
            break;
        case MTLPixelFormatRGBA16Float:
            convertTexelsFrom<MTLPixelFormatRGBA16Float>(texture, columns, rows, count, scale, *target, chunkOut);
            break;
        default:
            convertTexelsFrom<MTLPixelFormatRGBA32Float>(texture, columns, rows, count, scale, *target, chunkOut);
        }
    }
}

}  // namespace

VX_VERTEX(vertexShader, quadVertex);
VX_FRAGMENT_TO_TARGET(fragmentShader, nearestTexelFragment);
