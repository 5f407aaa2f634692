// BGRA frames (either row order) to planar YUV 4:2:0 in limited range: each luma sample from its
// pixel, each chroma sample from the mean of its 2x2 block. Needs an even width and height. Rows
// run in parallel on the shared task scheduler. Not a public header.
#pragma once

#include <cstdint>

#include "host/video/VideoFrame.h"

struct Yuv420Planes {
    std::uint8_t* y;
    int yStride;
    std::uint8_t* u;
    int uStride;
    std::uint8_t* v;
    int vStride;
};

// `matrix` is an H.273 code point: 1 (BT.709), 4 (FCC), 5 and 6 (BT.601), 7 (SMPTE 240M),
// 9 and 10 (BT.2020); any other is treated as BT.601.
void convertBgraToYuv420(const VideoFrame& frame, const Yuv420Planes& planes, int matrix);
