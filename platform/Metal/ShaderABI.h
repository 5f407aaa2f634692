// The contract between the Metal stand-in and a shader library (a shared object loaded with
// dlopen). The library exports, under each function's name, one VXShaderFunction record and,
// under "vx_shader_abi_version", the VX_SHADER_ABI_VERSION it was built with.
//
// Kernel: called with rectangles of whole threadgroups that together cover the grid once,
//   possibly on several threads at once; it must write only output pixels whose position lies
//   inside the output texture and inside its rectangle.
// Vertex: called once per vertex; returns a clip-space position and up to VX_MAX_VARYINGS floats
//   that are interpolated over the primitive (linearly in window space).
// Fragment: called once per horizontal span of covered pixels of one row; writes `count` RGBA
//   float colours (unpremultiplication is not applied; the attachment stores what it gets).
//   A fragment declared with VX_FRAGMENT_TO_TARGET instead writes the span's pixels of the
//   attachment itself, in the attachment's pixel format, and nothing else: whole rows at once,
//   without a round trip through floats.
//
// Textures are passed as raw views: row 0 is the bottom of the picture, pixels in the
// texture's pixel format (see PixelAccess.h).
#pragma once

#include <stdint.h>

#define VX_SHADER_ABI_VERSION 2
#define VX_MAX_TEXTURE_ARGUMENTS 8
#define VX_MAX_BUFFER_ARGUMENTS 8
#define VX_MAX_VARYINGS 8

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VXTextureArgument {
    uint8_t* bytes;  // null when nothing is bound at this index
    uint32_t width;
    uint32_t height;
    uint64_t bytesPerRow;
    uint64_t pixelFormat;  // an MTLPixelFormat value
} VXTextureArgument;

// A buffer, or bytes set inline (copied when they were set).
typedef struct VXBufferArgument {
    uint8_t* bytes;  // null when nothing is bound at this index
    uint64_t length;
} VXBufferArgument;

typedef struct VXArgumentTable {
    VXTextureArgument textures[VX_MAX_TEXTURE_ARGUMENTS];
    VXBufferArgument buffers[VX_MAX_BUFFER_ARGUMENTS];
} VXArgumentTable;

// Grid positions (thread_position_in_grid) of whole threadgroups: [x, x + width) × [y, y + height).
typedef struct VXThreadRect {
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
} VXThreadRect;

typedef struct VXVertexOut {
    float position[4];  // clip space x, y, z, w
    float varyings[VX_MAX_VARYINGS];
} VXVertexOut;

// Pixels (x .. x + count - 1, y) in window coordinates (y down from row 0 of the attachment);
// `varyings` hold the interpolated values at the centre of pixel (x, y), `varyingsStep` what
// one pixel to the right adds.
typedef struct VXFragmentSpan {
    uint32_t x;
    uint32_t y;
    uint32_t count;
    float varyings[VX_MAX_VARYINGS];
    float varyingsStep[VX_MAX_VARYINGS];
} VXFragmentSpan;

typedef void (*VXKernelFunction)(const VXArgumentTable* arguments, VXThreadRect threads);
typedef void (*VXVertexFunction)(const VXArgumentTable* arguments, uint32_t vertexID, VXVertexOut* out);
typedef void (*VXFragmentFunction)(const VXArgumentTable* arguments, const VXFragmentSpan* span, float* rgbaOut);
typedef void (*VXFragmentTargetFunction)(const VXArgumentTable* arguments, const VXFragmentSpan* span,
                                         const VXTextureArgument* target);

// What a fragment function produces.
#define VX_FRAGMENT_OUTPUT_RGBA 0    /* RGBA floats that the stand-in stores */
#define VX_FRAGMENT_OUTPUT_TARGET 1  /* the attachment's pixels, written by the function */

#define VX_SHADER_FUNCTION_MAGIC 0x56585346u /* 'VXSF' */

typedef struct VXShaderFunction {
    uint32_t magic;         // VX_SHADER_FUNCTION_MAGIC
    uint32_t functionType;  // an MTLFunctionType value: 1 vertex, 2 fragment, 3 kernel
    uint32_t fragmentOutput;  // fragments: a VX_FRAGMENT_OUTPUT value, which entry is set
    union {
        VXKernelFunction kernel;
        VXVertexFunction vertex;
        VXFragmentFunction fragment;
        VXFragmentTargetFunction fragmentToTarget;
    } entry;
} VXShaderFunction;

#ifdef __cplusplus
}
#endif

// Exports of a shader library, one line per function.
#define VX_SHADER_EXPORT extern "C" __attribute__((visibility("default")))
#define VX_SHADER_LIBRARY() VX_SHADER_EXPORT const uint32_t vx_shader_abi_version = VX_SHADER_ABI_VERSION
#define VX_KERNEL(name, fn) \
    VX_SHADER_EXPORT const VXShaderFunction name = {VX_SHADER_FUNCTION_MAGIC, 3, 0, {.kernel = fn}}
#define VX_VERTEX(name, fn) \
    VX_SHADER_EXPORT const VXShaderFunction name = {VX_SHADER_FUNCTION_MAGIC, 1, 0, {.vertex = fn}}
#define VX_FRAGMENT(name, fn)                                                                      \
    VX_SHADER_EXPORT const VXShaderFunction name = {VX_SHADER_FUNCTION_MAGIC, 2, VX_FRAGMENT_OUTPUT_RGBA, \
                                                    {.fragment = fn}}
#define VX_FRAGMENT_TO_TARGET(name, fn)                                                            \
    VX_SHADER_EXPORT const VXShaderFunction name = {VX_SHADER_FUNCTION_MAGIC, 2, VX_FRAGMENT_OUTPUT_TARGET, \
                                                    {.fragmentToTarget = fn}}
