// Reading and writing one pixel of a texture view as RGBA floats, for every supported format.
// Shared by the Metal stand-in (clears, render targets) and the shader library (kernels).
// 8-bit values read as v / 255 and write as round(clamp(v, 0, 1) × 255), so a read followed by
// a write gives the same byte back; half and float values pass unclamped.
#pragma once

#include <cmath>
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
    return static_cast<std::uint8_t>(std::lrintf(clamped * 255.0f));
}

inline VXFloat4 vxLoadPixel(const std::uint8_t* p, std::uint64_t format) {
    switch (format) {
    case MTLPixelFormatBGRA8Unorm:
        return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    case MTLPixelFormatRGBA16Float: {
        _Float16 h[4];
        std::memcpy(h, p, sizeof h);
        return {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2]), static_cast<float>(h[3])};
    }
    case MTLPixelFormatRGBA32Float: {
        VXFloat4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default:
        return {};
    }
}

inline void vxStorePixel(std::uint8_t* p, std::uint64_t format, VXFloat4 v) {
    switch (format) {
    case MTLPixelFormatBGRA8Unorm:
        p[0] = vxUnormByte(v.b);
        p[1] = vxUnormByte(v.g);
        p[2] = vxUnormByte(v.r);
        p[3] = vxUnormByte(v.a);
        break;
    case MTLPixelFormatRGBA16Float: {
        const _Float16 h[4] = {static_cast<_Float16>(v.r), static_cast<_Float16>(v.g), static_cast<_Float16>(v.b),
                               static_cast<_Float16>(v.a)};
        std::memcpy(p, h, sizeof h);
        break;
    }
    case MTLPixelFormatRGBA32Float:
        std::memcpy(p, &v, sizeof v);
        break;
    default:
        break;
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
