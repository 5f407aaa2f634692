#include "VisionTestImages.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace vision_test {
namespace {

// The inverse of each orientation's turn: what to store so that reading it upright gives back the picture.
cv::Mat storedFor(const cv::Mat& upright, CGImagePropertyOrientation o) {
    cv::Mat out;
    switch (o) {
    case kCGImagePropertyOrientationUp: return upright;
    case kCGImagePropertyOrientationUpMirrored: cv::flip(upright, out, 1); break;
    case kCGImagePropertyOrientationDown: cv::rotate(upright, out, cv::ROTATE_180); break;
    case kCGImagePropertyOrientationDownMirrored: cv::flip(upright, out, 0); break;
    case kCGImagePropertyOrientationLeftMirrored: cv::transpose(upright, out); break;
    case kCGImagePropertyOrientationRight: cv::rotate(upright, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    case kCGImagePropertyOrientationRightMirrored:
        cv::rotate(upright, out, cv::ROTATE_180);
        cv::transpose(out, out);
        break;
    case kCGImagePropertyOrientationLeft: cv::rotate(upright, out, cv::ROTATE_90_CLOCKWISE); break;
    }
    return out;
}

}  // namespace

std::string exampleDataPath(const std::string& name) { return "/usr/share/doc/opencv-doc/examples/data/" + name; }

cv::Mat loadPicture(const std::string& name) { return cv::imread(exampleDataPath(name), cv::IMREAD_COLOR); }

CVPixelBufferRef pixelBufferShowing(const cv::Mat& uprightBGR, CGImagePropertyOrientation orientation) {
    const cv::Mat stored = storedFor(uprightBGR, orientation);
    CVPixelBufferRef buffer;
    if (CVPixelBufferCreate(kCFAllocatorDefault, std::size_t(stored.cols), std::size_t(stored.rows),
                            kCVPixelFormatType_32BGRA, std::nullopt, &buffer) != kCVReturnSuccess)
        return nullptr;
    CVPixelBufferLockBaseAddress(buffer, 0);
    cv::Mat view(stored.rows, stored.cols, CV_8UC4, CVPixelBufferGetBaseAddress(buffer),
                 CVPixelBufferGetBytesPerRow(buffer));
    cv::cvtColor(stored, view, cv::COLOR_BGR2BGRA);
    CVPixelBufferUnlockBaseAddress(buffer, 0);
    return buffer;
}

CVPixelBufferRef blankPixelBuffer(int width, int height) {
    return pixelBufferShowing(cv::Mat(height, width, CV_8UC3, cv::Scalar::all(128)));
}

}  // namespace vision_test
