// Reading and writing one pixel of a texture view as RGBA floats, for every supported format.
// Shared by the Metal stand-in (clears, render targets) and the shader library (kernels).
// 8-bit values read as v / 255 and write as round(clamp(v, 0, 1) × 255), so a read followed by
// a write gives the same byte back; half and float values pass unclamped, halves rounded to
// nearest even. Everything is inline arithmetic (no library calls), since it runs per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "Metal/ShaderABI.h"
#include "Metal/MTLTypes.h"

struct VXFloat4 {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

inline std::uint8_t vxUnormByte(float v) {
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN becomes 0
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

inline float vxHalfToFloat(std::uint16_t h) {
    const std::uint32_t sign = std::uint32_t{h & 0x8000u} << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1fu;
    const std::uint32_t mantissa = h & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0) {
        const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;  // zero or subnormal, exact
        std::memcpy(&bits, &magnitude, sizeof bits);
        bits |= sign;
    } else if (exponent == 31) {
        bits = sign | 0x7f800000u | (mantissa << 13);  // infinity or NaN
    } else {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline std::uint16_t vxFloatToHalf(float f) {
    std::uint32_t x;
    std::memcpy(&x, &f, sizeof x);
    const std::uint16_t sign = static_cast<std::uint16_t>((x >> 16) & 0x8000u);
    x &= 0x7fffffffu;
    if (x >= 0x47800000u) {  // 65536 and up, infinity, NaN (quiet, top payload kept)
        return sign | (x > 0x7f800000u ? static_cast<std::uint16_t>(0x7e00u | ((x >> 13) & 0x3ffu)) : 0x7c00u);
    }
    if (x < 0x38800000u) {  // below 2^-14: a subnormal half; adding 0.5 lets the FPU round the bits
        float magnitude;
        std::memcpy(&magnitude, &x, sizeof magnitude);
        magnitude += 0.5f;
        std::uint32_t rounded;
        std::memcpy(&rounded, &magnitude, sizeof rounded);
        return sign | static_cast<std::uint16_t>(rounded - 0x3f000000u);
    }
    // Normal: rebias the exponent and round the 13 dropped bits to nearest even; a carry may
    // run into the exponent, up to infinity, which is the right result.
    const std::uint32_t odd = (x >> 13) & 1u;
    x += 0xc8000fffu + odd;  // (15 - 127) << 23 plus the rounding bias, modulo 2^32
    return sign | static_cast<std::uint16_t>(x >> 13);
}

// v / 255 for every byte v, the exact quotients (a load instead of a division per channel).
inline constexpr std::array<float, 256> kVXUnormToFloat = [] {
    std::array<float, 256> table{};
    for (int v = 0; v < 256; ++v) table[static_cast<std::size_t>(v)] = static_cast<float>(v) / 255.0f;
    return table;
}();

// One pixel of a format known at compile time (for loops that dispatch on the format once).
template <std::uint64_t Format>
inline VXFloat4 vxLoadPixelOf(const std::uint8_t* p) {
    if constexpr (Format == MTLPixelFormatBGRA8Unorm) {
        return {kVXUnormToFloat[p[2]], kVXUnormToFloat[p[1]], kVXUnormToFloat[p[0]], kVXUnormToFloat[p[3]]};
    } else if constexpr (Format == MTLPixelFormatRGBA16Float) {
        std::uint16_t h[4];
        std::memcpy(h, p, sizeof h);
        return {vxHalfToFloat(h[0]), vxHalfToFloat(h[1]), vxHalfToFloat(h[2]), vxHalfToFloat(h[3])};
    } else {
        static_assert(Format == MTLPixelFormatRGBA32Float);
        VXFloat4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

inline VXFloat4 vxLoadPixel(const std::uint8_t* p, std::uint64_t format) {
    switch (format) {
    case MTLPixelFormatBGRA8Unorm: return vxLoadPixelOf<MTLPixelFormatBGRA8Unorm>(p);
    case MTLPixelFormatRGBA16Float: return vxLoadPixelOf<MTLPixelFormatRGBA16Float>(p);
    case MTLPixelFormatRGBA32Float: return vxLoadPixelOf<MTLPixelFormatRGBA32Float>(p);
    default: return {};
    }
}

template <std::uint64_t Format>
inline void vxStorePixelOf(std::uint8_t* p, VXFloat4 v) {
    if constexpr (Format == MTLPixelFormatBGRA8Unorm) {
        p[0] = vxUnormByte(v.b);
        p[1] = vxUnormByte(v.g);
        p[2] = vxUnormByte(v.r);
        p[3] = vxUnormByte(v.a);
    } else if constexpr (Format == MTLPixelFormatRGBA16Float) {
        const std::uint16_t h[4] = {vxFloatToHalf(v.r), vxFloatToHalf(v.g), vxFloatToHalf(v.b), vxFloatToHalf(v.a)};
        std::memcpy(p, h, sizeof h);
    } else {
        static_assert(Format == MTLPixelFormatRGBA32Float);
        std::memcpy(p, &v, sizeof v);
    }
}

inline void vxStorePixel(std::uint8_t* p, std::uint64_t format, VXFloat4 v) {
    switch (format) {
    case MTLPixelFormatBGRA8Unorm: vxStorePixelOf<MTLPixelFormatBGRA8Unorm>(p, v); break;
    case MTLPixelFormatRGBA16Float: vxStorePixelOf<MTLPixelFormatRGBA16Float>(p, v); break;
    case MTLPixelFormatRGBA32Float: vxStorePixelOf<MTLPixelFormatRGBA32Float>(p, v); break;
    default: break;
    }
}

inline std::uint8_t* vxPixelAddress(const VXTextureArgument& t, std::uint32_t x, std::uint32_t y) {
    return t.bytes + y * t.bytesPerRow + std::uint64_t{x} * MTLPixelFormatBytesPerPixel(t.pixelFormat);
}

inline VXFloat4 vxRead(const VXTextureArgument& t, std::uint32_t x, std::uint32_t y) {
    return vxLoadPixel(vxPixelAddress(t, x, y), t.pixelFormat);
}

inline void vxWrite(const VXTextureArgument& t, std::uint32_t x, std::uint32_t y, VXFloat4 v) {
    vxStorePixel(vxPixelAddress(t, x, y), t.pixelFormat, v);
}
