// A pixel buffer's picture as 8-bit pixels in memory order (row 0 first), for the engines.
// 'BGRA' buffers are viewed in place (valid while the buffer stays locked and alive); half and
// float RGBA buffers are converted (clamped to 0-1, alpha dropped).
#pragma once

#include <opencv2/core/mat.hpp>

#include "CoreVideo/CVPixelBuffer.h"

namespace vn {

// Throws EngineError (invalid image or format) for a buffer it cannot read.
cv::Mat storedPixels(const CVPixelBufferRef& pixelBuffer);

}  // namespace vn
