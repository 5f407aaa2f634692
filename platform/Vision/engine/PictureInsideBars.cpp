#include "Vision/engine/PictureInsideBars.h"

#include <algorithm>

#include <opencv2/core.hpp>

namespace vn {
namespace {

// Grey levels a bar may vary by (compression noise); a face spans far more.
constexpr double kFlatRange = 12;
// Lines are converted this many at a time: one conversion serves a strip of a bar.
constexpr int kStrip = 16;

bool flat(const cv::Mat& line) {
    double lowest = 0, highest = 0;
    cv::minMaxLoc(line, &lowest, &highest);
    return highest - lowest <= kFlatRange;
}

// How many flat lines (columns or rows of `area`) follow one another from its near edge (left
// or top) or from its far edge.
int flatLines(UprightImage& image, const cv::Rect& area, bool columns, bool fromFar) {
    const int count = columns ? area.width : area.height;
    for (int done = 0; done < count;) {
        const int n = std::min(kStrip, count - done);
        const int first = fromFar ? count - done - n : done;
        const cv::Rect strip = columns ? cv::Rect(area.x + first, area.y, n, area.height)
                                       : cv::Rect(area.x, area.y + first, area.width, n);
        const cv::Mat grey = image.region(strip, 1);
        for (int i = 0; i < n; ++i) {
            const int line = fromFar ? n - 1 - i : i;
            if (!flat(columns ? grey.col(line) : grey.row(line))) return done + i;
        }
        done += n;
    }
    return count;
}

}  // namespace

cv::Rect pictureInsideBars(UprightImage& image) {
    const cv::Rect whole({}, image.size());
    const int top = flatLines(image, whole, false, false);
    if (top == whole.height) return {};
    // A row that is not flat stops both scans, so the bars never meet.
    const cv::Rect rows(0, top, whole.width, whole.height - top - flatLines(image, whole, false, true));
    const int left = flatLines(image, rows, true, false);
    return {left, rows.y, whole.width - left - flatLines(image, rows, true, true), rows.height};
}

}  // namespace vn
