#include "Vision/engine/ImageGeometry.h"

namespace vn {

CGRect normalizedRect(const cv::Rect2d& r, cv::Size image) {
    const double w = image.width, h = image.height;
    return CGRectMake(r.x / w, 1 - (r.y + r.height) / h, r.width / w, r.height / h);
}

cv::Rect2d pixelRect(const CGRect& r, cv::Size image) {
    const double w = image.width, h = image.height;
    return {r.origin.x * w, (1 - r.origin.y - r.size.height) * h, r.size.width * w, r.size.height * h};
}

CGPoint pointInBox(const cv::Point2d& p, const cv::Rect2d& box) {
    return CGPointMake((p.x - box.x) / box.width, 1 - (p.y - box.y) / box.height);
}

}  // namespace vn
