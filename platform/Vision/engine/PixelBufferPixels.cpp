/*
 * Gives a pixel buffer's pixels as an OpenCV matrix. BGRA is wrapped over the buffer's memory with
 * its row stride. Half and float RGBA are converted into new 8-bit BGR memory. Any other format,
 * and a buffer without pixels, throw.
 */
#include "Vision/engine/PixelBufferPixels.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Vision/VNRequest.h"
#include "Vision/engine/VNEngines.h"

namespace vn {

cv::Mat storedPixels(const CVPixelBufferRef& pixelBuffer) {
    if (!pixelBuffer) throw EngineError("no pixel buffer", VNErrorInvalidImage);
    void* base = CVPixelBufferGetBaseAddress(pixelBuffer);
    const int width = int(CVPixelBufferGetWidth(pixelBuffer)), height = int(CVPixelBufferGetHeight(pixelBuffer));
    if (!base || width <= 0 || height <= 0) throw EngineError("pixel buffer without pixels", VNErrorInvalidImage);
    const std::size_t stride = CVPixelBufferGetBytesPerRow(pixelBuffer);
    switch (CVPixelBufferGetPixelFormatType(pixelBuffer)) {
    case kCVPixelFormatType_32BGRA: return cv::Mat(height, width, CV_8UC4, base, stride);
    case kCVPixelFormatType_64RGBAHalf:
    case kCVPixelFormatType_128RGBAFloat: {
        const bool half = CVPixelBufferGetPixelFormatType(pixelBuffer) == kCVPixelFormatType_64RGBAHalf;
        cv::Mat rgba(height, width, half ? CV_16FC4 : CV_32FC4, base, stride), asFloat, bytes, bgr;
        // Half floats are widened first; scaling by 255 into 8 bits saturates, so values below 0
        // or above 1 clamp.
        rgba.convertTo(asFloat, CV_32F);
        asFloat.convertTo(bytes, CV_8U, 255.0);
        // These buffers come back with three channels, BGRA ones with four.
        cv::cvtColor(bytes, bgr, cv::COLOR_RGBA2BGR);
        return bgr;
    }
    default: throw EngineError("unsupported pixel format", VNErrorInvalidFormat);
    }
}

}  // namespace vn
