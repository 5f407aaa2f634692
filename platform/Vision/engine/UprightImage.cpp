#include "Vision/engine/UprightImage.h"

#include <algorithm>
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

// A frame stored bottom-up, converted and put upright in one pass: bands of rows side by side,
// each converted while in cache and laid into its upright place (a whole-frame conversion and
// then a flip would go over the frame twice, the flip on one thread).
cv::Mat convertedUpsideDown(const cv::Mat& stored, int code, int channels) {
    constexpr int kBand = 16;
    cv::Mat out(stored.size(), CV_8UC(channels));
    cv::parallel_for_(cv::Range(0, (stored.rows + kBand - 1) / kBand), [&](const cv::Range& bands) {
        cv::Mat band;
        for (int b = bands.start; b < bands.end; ++b) {
            const int top = b * kBand, bottom = std::min(stored.rows, top + kBand);
            cv::cvtColor(stored.rowRange(top, bottom), band, code);
            cv::Mat upright = out.rowRange(stored.rows - bottom, stored.rows - top);
            cv::flip(band, upright, 0);
        }
    });
    return out;
}

// Colour conversion first (it touches every pixel once), then the cheaper reorientation.
cv::Mat converted(const cv::Mat& stored, int channels, CGImagePropertyOrientation orientation) {
    if (stored.channels() == channels) return orientUpright(stored, orientation);
    static constexpr int toBGR[] = {-1, cv::COLOR_GRAY2BGR, -1, -1, cv::COLOR_BGRA2BGR};
    static constexpr int toGray[] = {-1, -1, -1, cv::COLOR_BGR2GRAY, cv::COLOR_BGRA2GRAY};
    const int code = channels == 3 ? toBGR[stored.channels()] : toGray[stored.channels()];
    // Bands only pay for a whole frame; a face crop or a network input converts on its own thread.
    constexpr std::size_t kBandedPixels = 1 << 18;
    if (orientation == kCGImagePropertyOrientationDownMirrored && stored.total() >= kBandedPixels)
        return convertedUpsideDown(stored, code, channels);
    cv::Mat tmp;
    cv::cvtColor(stored, tmp, code);
    return orientUpright(tmp, orientation);
}

// Where the upright rect `r` lies in the stored pixels (stored size w x h).
cv::Rect storedRect(const cv::Rect& r, cv::Size stored, CGImagePropertyOrientation o) {
    const int w = stored.width, h = stored.height;
    switch (o) {
    case kCGImagePropertyOrientationUpMirrored: return {w - r.x - r.width, r.y, r.width, r.height};
    case kCGImagePropertyOrientationDown: return {w - r.x - r.width, h - r.y - r.height, r.width, r.height};
    case kCGImagePropertyOrientationDownMirrored: return {r.x, h - r.y - r.height, r.width, r.height};
    case kCGImagePropertyOrientationLeftMirrored: return {r.y, r.x, r.height, r.width};
    case kCGImagePropertyOrientationRight: return {r.y, h - r.x - r.width, r.height, r.width};
    case kCGImagePropertyOrientationRightMirrored: return {w - r.y - r.height, h - r.x - r.width, r.height, r.width};
    case kCGImagePropertyOrientationLeft: return {w - r.y - r.height, r.x, r.height, r.width};
    default: return r;
    }
}

// Area averaging to `size`: exact halvings (OpenCV's fast path) while at least twice too large,
// then a bilinear step to twice the size and one more halving. General area averaging would cost
// three times as much for the same faces found (a 365-px tile to the network's 256 px).
cv::Mat shrunk(const cv::Mat& pixels, cv::Size size) {
    cv::Mat out = pixels;
    while (out.cols >= 2 * size.width && out.rows >= 2 * size.height) {
        cv::Mat half;
        cv::resize(out(cv::Rect(0, 0, out.cols & ~1, out.rows & ~1)), half, {out.cols / 2, out.rows / 2}, 0, 0, cv::INTER_AREA);
        out = half;
    }
    if (out.size() != size) {
        cv::Mat twice;
        cv::resize(out, twice, size * 2, 0, 0, cv::INTER_LINEAR);
        cv::resize(twice, out, size, 0, 0, cv::INTER_AREA);
    }
    return out;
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

cv::Mat UprightImage::storedRegion(const cv::Rect& rect) const {
    const cv::Rect clipped = rect & cv::Rect({}, size_);
    if (clipped.empty()) return stored_(cv::Rect());
    return stored_(storedRect(clipped, stored_.size(), orientation_));
}

cv::Mat UprightImage::region(const cv::Rect& rect, int channels, cv::Size size) {
    const cv::Rect clipped = rect & cv::Rect({}, size_);
    if (clipped.empty()) return cv::Mat(0, 0, channels == 1 ? CV_8U : CV_8UC3);
    if (size.empty()) size = clipped.size();
    const cv::Size storedSize = swapsSides(orientation_) ? cv::Size(size.height, size.width) : size;
    return converted(shrunk(storedRegion(clipped), storedSize), channels, orientation_);
}

UprightRows UprightImage::rows(const cv::Rect& rect) {
    const cv::Rect clipped = rect & cv::Rect({}, size_);
    UprightRows rows{nullptr, 0, clipped.size(), stored_.channels(), {}};
    if (clipped.empty()) return rows;
    const cv::Mat stored = storedRegion(clipped);
    if (orientation_ == kCGImagePropertyOrientationUp) {
        rows.firstRow = stored.ptr(0);
        rows.rowStep = std::ptrdiff_t(stored.step);
    } else if (orientation_ == kCGImagePropertyOrientationDownMirrored) {
        rows.firstRow = stored.ptr(stored.rows - 1);
        rows.rowStep = -std::ptrdiff_t(stored.step);
    } else {
        rows.channels = stored_.channels() == 1 ? 1 : 3;
        rows.kept = region(clipped, rows.channels);
        rows.firstRow = rows.kept.ptr();
        rows.rowStep = std::ptrdiff_t(rows.kept.step);
    }
    return rows;
}

const cv::Mat& UprightImage::gray() {
    std::call_once(grayOnce_, [this] { gray_ = converted(stored_, 1, orientation_); });
    return gray_;
}

}  // namespace vn
