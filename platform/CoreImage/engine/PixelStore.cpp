#include "CoreImage/engine/PixelStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = std::uint32_t(h & 0x8000) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1f;
    const std::uint32_t mantissa = h & 0x3ff;
    if (exponent == 0) {
        const float magnitude = std::ldexp(float(mantissa), -24);
        return sign ? -magnitude : magnitude;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// Round to nearest even, as the hardware conversion does.
std::uint16_t floatToHalf(float f) {
    constexpr std::uint32_t f32Infinity = 255u << 23;
    constexpr std::uint32_t f16Overflow = (127u + 16) << 23;
    constexpr std::uint32_t denormMagic = ((127u - 15) + (23 - 10) + 1) << 23;
    std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    const std::uint32_t sign = bits & 0x80000000u;
    bits ^= sign;
    std::uint32_t out;
    if (bits >= f16Overflow) {
        out = bits > f32Infinity ? 0x7e00 : 0x7c00;
    } else if (bits < (113u << 23)) {
        const float sum = std::bit_cast<float>(bits) + std::bit_cast<float>(denormMagic);
        out = std::bit_cast<std::uint32_t>(sum) - denormMagic;
    } else {
        const std::uint32_t mantissaOdd = (bits >> 13) & 1;
        bits += (std::uint32_t(15 - 127) << 23) + 0xfff;
        bits += mantissaOdd;
        out = bits >> 13;
    }
    return static_cast<std::uint16_t>(out | (sign >> 16));
}

namespace {

std::size_t bytesPerPixel(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::BGRA8: return 4;
    case PixelLayout::RGBA16Float: return 8;
    case PixelLayout::RGBA32Float: return 16;
    }
    return 0;
}

// Clamped (NaN to 0) and rounded to nearest even: adding and removing 1.5·2^23 leaves the
// rounded value (a plain add, where lrintf is a library call).
std::uint8_t toByte(float v) {
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    constexpr float magic = 12582912.0f;
    return static_cast<std::uint8_t>(static_cast<int>((clamped * 255.0f + magic) - magic));
}

// 8-bit rows four pixels at a time with SSE2 (the x86-64 baseline): with these the 1080p mosaic
// covering pass went from 14 to 6 ms (target_effect_bench). cvtps rounds to nearest even and
// max with 0 first turns NaN into 0, both as toByte does.
#if defined(__SSE2__)
__m128i swapRedBlue(__m128i pixels) {
    const __m128i greenAlpha = _mm_and_si128(pixels, _mm_set1_epi32(int(0xff00ff00u)));
    const __m128i redBlue = _mm_and_si128(pixels, _mm_set1_epi32(0x00ff00ff));
    return _mm_or_si128(greenAlpha, _mm_or_si128(_mm_srli_epi32(redBlue, 16), _mm_slli_epi32(redBlue, 16)));
}
#endif

void readBGRA8(const std::uint8_t* in, float* out, std::int64_t count) {
    std::int64_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i bytes = swapRedBlue(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4)));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int k = 0; k < 4; ++k) _mm_storeu_ps(out + (i + k) * 4, _mm_mul_ps(_mm_cvtepi32_ps(words[k]), scale));
    }
#endif
    constexpr float scale1 = 1.0f / 255.0f;
    for (; i < count; ++i) {
        out[i * 4] = float(in[i * 4 + 2]) * scale1;
        out[i * 4 + 1] = float(in[i * 4 + 1]) * scale1;
        out[i * 4 + 2] = float(in[i * 4]) * scale1;
        out[i * 4 + 3] = float(in[i * 4 + 3]) * scale1;
    }
}

void writeBGRA8(const float* in, std::uint8_t* out, std::int64_t count) {
    std::int64_t i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), full = _mm_set1_ps(255.0f);
    const auto toInts = [&](const float* p) {
        return _mm_cvtps_epi32(_mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), zero), one), full));
    };
    for (; i + 4 <= count; i += 4) {
        const float* p = in + i * 4;
        const __m128i low = _mm_packs_epi32(toInts(p), toInts(p + 4));
        const __m128i high = _mm_packs_epi32(toInts(p + 8), toInts(p + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), swapRedBlue(_mm_packus_epi16(low, high)));
    }
#endif
    for (; i < count; ++i) {
        out[i * 4] = toByte(in[i * 4 + 2]);
        out[i * 4 + 1] = toByte(in[i * 4 + 1]);
        out[i * 4 + 2] = toByte(in[i * 4]);
        out[i * 4 + 3] = toByte(in[i * 4 + 3]);
    }
}

// Half-float rows with the F16C conversions where the processor has them (every x86-64 of the
// last decade); they round to nearest even like floatToHalf, which the tests hold them to.
#if defined(__x86_64__)
__attribute__((target("f16c"))) void readHalvesF16C(const std::uint16_t* in, float* out, std::int64_t n) {
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i))));
    for (; i < n; ++i) out[i] = halfToFloat(in[i]);
}
__attribute__((target("f16c"))) void writeHalvesF16C(const float* in, std::uint16_t* out, std::int64_t n) {
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_cvtps_ph(_mm_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT));
    for (; i < n; ++i) out[i] = floatToHalf(in[i]);
}
// Asked of cpuid directly: not every compiler knows "f16c" as a __builtin_cpu_supports feature.
bool processorHasF16C() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
}
const bool hasF16C = processorHasF16C();
#else
constexpr bool hasF16C = false;
void readHalvesF16C(const std::uint16_t*, float*, std::int64_t) {}
void writeHalvesF16C(const float*, std::uint16_t*, std::int64_t) {}
#endif

void readRow(PixelLayout layout, const std::uint8_t* in, float* out, std::int64_t count) {
    switch (layout) {
    case PixelLayout::BGRA8:
        readBGRA8(in, out, count);
        break;
    case PixelLayout::RGBA16Float: {
        const auto* halves = reinterpret_cast<const std::uint16_t*>(in);
        if (hasF16C) readHalvesF16C(halves, out, count * 4);
        else
            for (std::int64_t i = 0; i < count * 4; ++i) out[i] = halfToFloat(halves[i]);
        break;
    }
    case PixelLayout::RGBA32Float:
        std::memcpy(out, in, static_cast<std::size_t>(count) * 16);
        break;
    }
}

void writeRow(PixelLayout layout, const float* in, std::uint8_t* out, std::int64_t count) {
    switch (layout) {
    case PixelLayout::BGRA8:
        writeBGRA8(in, out, count);
        break;
    case PixelLayout::RGBA16Float: {
        auto* halves = reinterpret_cast<std::uint16_t*>(out);
        if (hasF16C) writeHalvesF16C(in, halves, count * 4);
        else
            for (std::int64_t i = 0; i < count * 4; ++i) halves[i] = floatToHalf(in[i]);
        break;
    }
    case PixelLayout::RGBA32Float:
        std::memcpy(out, in, static_cast<std::size_t>(count) * 16);
        break;
    }
}

}  // namespace

void readPixels(const PixelStore& store, const MutableTile& out) {
    const std::size_t pixel = bytesPerPixel(store.layout);
    for (std::int64_t y = out.rect.y0; y < out.rect.y1; ++y)
        readRow(store.layout, store.base + std::size_t(y) * store.bytesPerRow + std::size_t(out.rect.x0) * pixel,
                out.row(y), out.rect.width());
}

void copyPixels(const PixelStore& from, const PixelRect& rect, std::int64_t originX, std::int64_t originY,
                const PixelStore& to) {
    const std::size_t pixel = bytesPerPixel(from.layout);
    for (std::int64_t y = rect.y0; y < rect.y1; ++y)
        std::memcpy(to.base + std::size_t(y - originY) * to.bytesPerRow + std::size_t(rect.x0 - originX) * pixel,
                    from.base + std::size_t(y) * from.bytesPerRow + std::size_t(rect.x0) * pixel,
                    std::size_t(rect.width()) * pixel);
}

void writePixels(const TileView& tile, std::int64_t originX, std::int64_t originY, const PixelStore& store) {
    const std::size_t pixel = bytesPerPixel(store.layout);
    for (std::int64_t y = tile.rect.y0; y < tile.rect.y1; ++y)
        writeRow(store.layout, tile.row(y),
                 store.base + std::size_t(y - originY) * store.bytesPerRow + std::size_t(tile.rect.x0 - originX) * pixel,
                 tile.rect.width());
}

bool isSolidStore(const PixelStore& store, const PixelRect& rect) {
    if (store.layout != PixelLayout::BGRA8 || !store.bounds().contains(rect) || rect.empty()) return false;
    // The AND of a row's pixels has a top byte (alpha, little-endian) of 255 when every alpha
    // is; four pixels a lane group, so the loop is a few vector instructions per 16 bytes.
    static_assert(std::endian::native == std::endian::little);
    using Words = std::uint32_t __attribute__((vector_size(16)));
    const std::int64_t width = rect.width();
    for (std::int64_t y = rect.y0; y < rect.y1; ++y) {
        const std::uint8_t* row = store.base + std::size_t(y) * store.bytesPerRow + std::size_t(rect.x0) * 4;
        Words lanes = ~Words{};
        std::int64_t x = 0;
        for (; x + 4 <= width; x += 4) {
            Words pixels;
            std::memcpy(&pixels, row + x * 4, sizeof pixels);
            lanes &= pixels;
        }
        std::uint32_t all = lanes[0] & lanes[1] & lanes[2] & lanes[3];
        for (; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + x * 4, sizeof pixel);
            all &= pixel;
        }
        if ((all >> 24) != 0xff) return false;
    }
    return true;
}
