#include "Vision/engine/PictureInsideBars.h"

#include <opencv2/core.hpp>

namespace vn {
namespace {

// Grey levels a bar may vary by (compression noise); a face spans far more.
constexpr double kFlatRange = 12;

bool flat(UprightImage& image, const cv::Rect& line) {
    double lowest = 0, highest = 0;
    cv::minMaxLoc(image.region(line, 1), &lowest, &highest);
    return highest - lowest <= kFlatRange;
}

}  // namespace

cv::Rect pictureInsideBars(UprightImage& image) {
    const cv::Size size = image.size();
    const auto row = [&](int y) { return flat(image, {0, y, size.width, 1}); };
    int top = 0, bottom = size.height;
    while (top < bottom && row(top)) ++top;
    while (bottom > top && row(bottom - 1)) --bottom;
    if (top == bottom) return {};
    const auto column = [&](int x) { return flat(image, {x, top, 1, bottom - top}); };
    int left = 0, right = size.width;
    while (left < right && column(left)) ++left;
    while (right > left && column(right - 1)) --right;
    return {left, top, right - left, bottom - top};
}

}  // namespace vn
