// What the compute kernels share: the part of a threadgroup inside the output, exact copies of
// input pixels, bilinear sampling, and the row walk of a sampling warp. A kernel's output has
// its input's size and format; input pixels that do not exist read as clear (0, 0, 0, 0).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Metal/PixelAccess.h"
#include "Metal/ShaderABI.h"

namespace kernels {

// Output pixels [x0, x1) × [y0, y1) of one threadgroup; empty when it lies past the output.
struct PixelRect {
    uint32_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

inline PixelRect insideOutput(VXThreadRect t, const VXTextureArgument& out) {
    return {std::min(t.x, out.width), std::min(t.y, out.height), std::min(t.x + t.width, out.width),
            std::min(t.y + t.height, out.height)};
}

// Output pixels [x0, x1) of row y := the input's pixels, bit for bit when the formats agree.
inline void copyPixels(const VXTextureArgument& in, const VXTextureArgument& out, uint32_t x0, uint32_t x1, uint32_t y) {
    if (x0 >= x1) return;
    const uint32_t readable = y < in.height ? std::clamp(in.width, x0, x1) : x0;
    if (in.pixelFormat == out.pixelFormat) {
        std::memcpy(vxPixelAddress(out, x0, y), vxPixelAddress(in, x0, y),
                    (readable - x0) * MTLPixelFormatBytesPerPixel(out.pixelFormat));
    } else {
        for (uint32_t x = x0; x < readable; ++x) vxWrite(out, x, y, vxRead(in, x, y));
    }
    for (uint32_t x = readable; x < x1; ++x) vxWrite(out, x, y, {});
}

// Four channels in memory order, one per lane. Lanes take the scalar code's IEEE operations one
// for one, so results agree bit for bit (measured: an 8-bit warp ran ~2x faster).
typedef float VXLanes __attribute__((vector_size(16)));
typedef int32_t VXIntLanes __attribute__((vector_size(16)));

// v / 255 per byte, the same quotients as kVXUnormToFloat.
inline VXLanes unormLanes(const std::uint8_t* p) {
#if defined(__SSE2__)
    // One load and two widenings in place of four byte loads and inserts.
    std::int32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ints = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    return VXLanes(_mm_cvtepi32_ps(ints)) / 255.0f;
#else
    const VXIntLanes bytes = {p[0], p[1], p[2], p[3]};
    return __builtin_convertvector(bytes, VXLanes) / 255.0f;
#endif
}

// Four lanes in memory order stored as vxUnormByte stores each: clamped to [0, 1] (NaN to 0),
// × 255 + 0.5, truncated.
inline void storeUnormLanes(std::uint8_t* p, VXLanes v) {
#if defined(__SSE2__)
    // maxps gives its second operand for NaN, so NaN becomes 0 as in vxUnormByte.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(__m128(v), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i ints = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i words = _mm_packs_epi32(ints, ints);
    const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(p, &bytes, sizeof bytes);
#else
    for (int c = 0; c < 4; ++c) p[c] = vxUnormByte(v[c]);
#endif
}

// The address of pixel (x, y) of a texture whose format is known at compile time.
template <std::uint64_t Format>
inline std::uint8_t* pixelAddressOf(const VXTextureArgument& t, uint32_t x, uint32_t y) {
    return t.bytes + y * t.bytesPerRow + std::uint64_t{x} * MTLPixelFormatBytesPerPixel(Format);
}

// The input at (x, y) in pixel coordinates (pixel i spans [i, i + 1)), interpolated between the
// four nearest pixel centres, clamped to the edge. The input must have at least one pixel.
// 8-bit inputs give VXLanes in memory order (storeUnormLanes takes them), others a VXFloat4.
template <std::uint64_t Format>
inline auto sampleBilinearOf(const VXTextureArgument& in, float x, float y) {
    auto split = [](float c, uint32_t size, uint32_t* i0, uint32_t* i1, float* t) {
        const float centred = c - 0.5f;
        const float f = centred > 0.0f ? std::min(centred, static_cast<float>(size - 1)) : 0.0f;  // NaN: 0
        *i0 = static_cast<uint32_t>(f);  // f ≥ 0: truncation is the floor
        *i1 = std::min(*i0 + 1, size - 1);
        *t = f - static_cast<float>(*i0);
    };
    uint32_t x0, x1, y0, y1;
    float tx, ty;
    split(x, in.width, &x0, &x1, &tx);
    split(y, in.height, &y0, &y1, &ty);
    if constexpr (Format == MTLPixelFormatBGRA8Unorm) {
        const VXLanes a = unormLanes(pixelAddressOf<Format>(in, x0, y0)), b = unormLanes(pixelAddressOf<Format>(in, x1, y0));
        const VXLanes c = unormLanes(pixelAddressOf<Format>(in, x0, y1)), d = unormLanes(pixelAddressOf<Format>(in, x1, y1));
        const VXLanes bottom = a + (b - a) * tx, top = c + (d - c) * tx;
        return bottom + (top - bottom) * ty;  // B, G, R, A in memory
    } else {
        const VXFloat4 a = vxLoadPixelOf<Format>(pixelAddressOf<Format>(in, x0, y0));
        const VXFloat4 b = vxLoadPixelOf<Format>(pixelAddressOf<Format>(in, x1, y0));
        const VXFloat4 c = vxLoadPixelOf<Format>(pixelAddressOf<Format>(in, x0, y1));
        const VXFloat4 d = vxLoadPixelOf<Format>(pixelAddressOf<Format>(in, x1, y1));
        auto mix = [&](float p, float q, float r, float s) {
            const float bottom = p + (q - p) * tx, top = r + (s - r) * tx;
            return bottom + (top - bottom) * ty;
        };
        return VXFloat4{mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
                        mix(a.a, b.a, c.a, d.a)};
    }
}

// An ellipse (centre, semi-axes) outside which a warp changes nothing, in pixel coordinates.
struct Region {
    float cx, cy, rx, ry;

    // Columns [*first, *last) whose centres may lie inside on a row with centre cy, within
    // [x0, x1); padded by a pixel so rounding never loses one (the warp decides exactly).
    bool columns(float rowCentre, uint32_t x0, uint32_t x1, uint32_t* first, uint32_t* last) const {
        const float dy = (rowCentre - cy) / ry;
        if (!(dy > -1.0f && dy < 1.0f) || !std::isfinite(cx) || !std::isfinite(rx)) return false;
        const float half = rx * std::sqrt(1.0f - dy * dy) + 1.0f;
        *first = static_cast<uint32_t>(std::clamp(cx - half - 0.5f, static_cast<float>(x0), static_cast<float>(x1)));
        *last = static_cast<uint32_t>(std::clamp(cx + half + 0.5f, static_cast<float>(x0), static_cast<float>(x1)));
        return *first < *last;
    }
};

// The rows of a warp for input and output of one format, known at compile time.
template <std::uint64_t Format, class Warp>
void warpRows(const VXTextureArgument& in, const VXTextureArgument& out, PixelRect r, const Region* regions,
              int regionCount, Warp& warp) {
    constexpr uint32_t pixelBytes = static_cast<uint32_t>(MTLPixelFormatBytesPerPixel(Format));
    for (uint32_t y = r.y0; y < r.y1; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        // Columns whose centres may lie in a region crossing this row.
        uint32_t lo = r.x1, hi = r.x0;
        for (int k = 0; k < regionCount; ++k) {
            uint32_t first, last;
            if (!regions[k].columns(cy, r.x0, r.x1, &first, &last)) continue;
            lo = std::min(lo, first);
            hi = std::max(hi, last);
        }
        if (lo >= hi || y >= in.height) {
            copyPixels(in, out, r.x0, r.x1, y);
            continue;
        }
        hi = std::min(hi, in.width);  // same size as the output: only a smaller input cuts here
        copyPixels(in, out, r.x0, lo, y);
        for (uint32_t x = lo; x < hi; ++x) {
            float sx, sy;
            std::uint8_t* target = pixelAddressOf<Format>(out, x, y);
            if (!warp(static_cast<float>(x) + 0.5f, cy, &sx, &sy)) {
                std::memcpy(target, pixelAddressOf<Format>(in, x, y), pixelBytes);
            } else if constexpr (Format == MTLPixelFormatBGRA8Unorm) {
                storeUnormLanes(target, sampleBilinearOf<Format>(in, sx, sy));
            } else {
                vxStorePixelOf<Format>(target, sampleBilinearOf<Format>(in, sx, sy));
            }
        }
        copyPixels(in, out, std::max(lo, hi), r.x1, y);
    }
}

// Writes the threadgroup's output: pixels whose centres lie outside every region are copied;
// inside, warp(cx, cy, &sx, &sy) gives where the pixel samples the input (false: unchanged).
template <class Warp>
void warpThreadgroup(const VXArgumentTable* a, VXThreadRect t, const Region* regions, int regionCount, Warp warp) {
    const VXTextureArgument& in = a->textures[0];
    const VXTextureArgument& out = a->textures[1];
    const PixelRect r = insideOutput(t, out);
    if (r.empty()) return;
    // Outputs have their input's format; anything else (or no input) is copied as it can be.
    const bool warpable = in.bytes && in.pixelFormat == out.pixelFormat;
    switch (warpable ? out.pixelFormat : MTLPixelFormatInvalid) {
    case MTLPixelFormatBGRA8Unorm: return warpRows<MTLPixelFormatBGRA8Unorm>(in, out, r, regions, regionCount, warp);
    case MTLPixelFormatRGBA16Float: return warpRows<MTLPixelFormatRGBA16Float>(in, out, r, regions, regionCount, warp);
    case MTLPixelFormatRGBA32Float: return warpRows<MTLPixelFormatRGBA32Float>(in, out, r, regions, regionCount, warp);
    default:
        for (uint32_t y = r.y0; y < r.y1; ++y) copyPixels(in, out, r.x0, r.x1, y);
    }
}

}  // namespace kernels
