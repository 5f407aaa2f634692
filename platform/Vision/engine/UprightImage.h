// One frame as the engines see it: the stored pixels turned upright (row 0 at the top) by the
// orientation, with colour and grey versions made on first use, or converted region by region.
// The lazy conversions are thread-safe, so trackers of one frame may read it in parallel.
#pragma once

#include <cstddef>
#include <mutex>

#include <opencv2/core/mat.hpp>

#include "Vision/CGImagePropertyOrientation.h"

namespace vn {

// The stored picture turned upright; throws std::invalid_argument for an unknown orientation.
cv::Mat orientUpright(const cv::Mat& stored, CGImagePropertyOrientation orientation);

// Upright pixels as they lie in memory: row r starts at firstRow + r * rowStep (the step is
// negative for a frame stored bottom-up). `kept` holds a converted copy where the orientation
// turns or mirrors columns and the stored rows cannot be read in place.
struct UprightRows {
    const unsigned char* firstRow = nullptr;
    std::ptrdiff_t rowStep = 0;
    cv::Size size;
    int channels = 0;  // 1 grey, 3 BGR, 4 BGRA
    cv::Mat kept;
};

class UprightImage {
public:
    // stored: 8-bit BGRA, BGR or grey pixels as they lie in memory (not copied; must outlive this).
    UprightImage(cv::Mat stored, CGImagePropertyOrientation orientation);
    // An image that is already upright BGR.
    explicit UprightImage(cv::Mat uprightBGR);

    cv::Size size() const { return size_; }
    CGImagePropertyOrientation orientation() const { return orientation_; }
    const cv::Mat& bgr();
    const cv::Mat& gray();
    // The upright pixels inside `rect` (clipped to the image), grey (channels 1) or BGR (3),
    // shrunk by area averaging to `size` (the clipped rect's size when empty). Converts only
    // the region's stored pixels, so a face crop or a network input costs a fraction of a
    // whole-frame conversion.
    cv::Mat region(const cv::Rect& rect, int channels, cv::Size size = {});
    // The upright pixels inside `rect` (clipped to the image), in place where only the row order
    // differs (upright or stored upside down), else converted to grey or BGR as stored.
    UprightRows rows(const cv::Rect& rect);
    // The stored pixels under the upright `rect` (clipped to the image), in place: what `region`
    // and `rows` read for it.
    cv::Mat storedRegion(const cv::Rect& rect) const;
    // The stored pixels whole, as given.
    const cv::Mat& stored() const { return stored_; }

private:
    cv::Mat stored_;
    CGImagePropertyOrientation orientation_;
    cv::Size size_;
    cv::Mat bgr_, gray_;
    std::once_flag bgrOnce_, grayOnce_;
};

}  // namespace vn
