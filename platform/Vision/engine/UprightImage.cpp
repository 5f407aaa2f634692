#include "Vision/engine/UprightImage.h"

#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace vn {

cv::Mat orientUpright(const cv::Mat& stored, CGImagePropertyOrientation orientation) {
    cv::Mat out;
    switch (orientation) {
    case kCGImagePropertyOrientationUp: return stored;
    case kCGImagePropertyOrientationUpMirrored: cv::flip(stored, out, 1); break;
    case kCGImagePropertyOrientationDown: cv::rotate(stored, out, cv::ROTATE_180); break;
    case kCGImagePropertyOrientationDownMirrored: cv::flip(stored, out, 0); break;
    case kCGImagePropertyOrientationLeftMirrored: cv::transpose(stored, out); break;
    case kCGImagePropertyOrientationRight: cv::rotate(stored, out, cv::ROTATE_90_CLOCKWISE); break;
    case kCGImagePropertyOrientationRightMirrored:
        cv::transpose(stored, out);
        cv::rotate(out, out, cv::ROTATE_180);
        break;
    case kCGImagePropertyOrientationLeft: cv::rotate(stored, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: throw std::invalid_argument("unknown image orientation " + std::to_string(orientation));
    }
    return out;
}

namespace {

bool swapsSides(CGImagePropertyOrientation o) { return o >= kCGImagePropertyOrientationLeftMirrored; }

// Colour conversion first (it touches every pixel once), then the cheaper reorientation.
cv::Mat converted(const cv::Mat& stored, int channels, CGImagePropertyOrientation orientation) {
    if (stored.channels() == channels) return orientUpright(stored, orientation);
    static constexpr int toBGR[] = {-1, cv::COLOR_GRAY2BGR, -1, -1, cv::COLOR_BGRA2BGR};
    static constexpr int toGray[] = {-1, -1, -1, cv::COLOR_BGR2GRAY, cv::COLOR_BGRA2GRAY};
    cv::Mat tmp;
    cv::cvtColor(stored, tmp, channels == 3 ? toBGR[stored.channels()] : toGray[stored.channels()]);
    return orientUpright(tmp, orientation);
}

}  // namespace

UprightImage::UprightImage(cv::Mat stored, CGImagePropertyOrientation orientation)
    : stored_(std::move(stored)), orientation_(orientation) {
    if (stored_.depth() != CV_8U || (stored_.channels() != 1 && stored_.channels() != 3 && stored_.channels() != 4))
        throw std::invalid_argument("upright image: expected 8-bit grey, BGR or BGRA pixels");
    if (orientation_ < kCGImagePropertyOrientationUp || orientation_ > kCGImagePropertyOrientationLeft)
        throw std::invalid_argument("unknown image orientation " + std::to_string(orientation_));
    size_ = swapsSides(orientation_) ? cv::Size(stored_.rows, stored_.cols) : stored_.size();
}

UprightImage::UprightImage(cv::Mat uprightBGR) : UprightImage(std::move(uprightBGR), kCGImagePropertyOrientationUp) {}

const cv::Mat& UprightImage::bgr() {
    std::call_once(bgrOnce_, [this] { bgr_ = converted(stored_, 3, orientation_); });
    return bgr_;
}

const cv::Mat& UprightImage::gray() {
    std::call_once(grayOnce_, [this] { gray_ = converted(stored_, 1, orientation_); });
    return gray_;
}

}  // namespace vn
