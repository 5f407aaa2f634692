#include "Vision/engine/PictureInsideBars.h"

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>
#include <tbb/parallel_invoke.h>

namespace vn {
namespace {

// Grey levels a bar may vary by (compression noise); a face spans far more.
constexpr double kFlatRange = 12;
// Lines are converted this many at a time: one conversion serves a strip of a bar.
constexpr int kStrip = 64;

// Whether each line (column or row) of `grey` varies by at most kFlatRange: the lowest and highest
// grey of every line in one pass over the strip.
std::vector<bool> flatLinesOf(const cv::Mat& grey, bool columns) {
    cv::Mat lowest, highest;
    const int across = columns ? 0 : 1;
    cv::reduce(grey, lowest, across, cv::REDUCE_MIN);
    cv::reduce(grey, highest, across, cv::REDUCE_MAX);
    std::vector<bool> flat(lowest.total());
    for (int i = 0; i < int(flat.size()); ++i)
        flat[std::size_t(i)] = highest.at<unsigned char>(i) - lowest.at<unsigned char>(i) <= kFlatRange;
    return flat;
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
        const std::vector<bool> flat = flatLinesOf(image.region(strip, 1), columns);
        for (int i = 0; i < n; ++i)
            if (!flat[std::size_t(fromFar ? n - 1 - i : i)]) return done + i;
        done += n;
    }
    return count;
}

}  // namespace

cv::Rect pictureInsideBars(UprightImage& image) {
    const cv::Rect whole({}, image.size());
    // Opposite edges are scanned side by side.
    int top = 0, bottom = 0;
    tbb::parallel_invoke([&] { top = flatLines(image, whole, false, false); },
                         [&] { bottom = flatLines(image, whole, false, true); });
    if (top == whole.height) return {};
    // A row that is not flat stops both scans, so the bars never meet.
    const cv::Rect rows(0, top, whole.width, whole.height - top - bottom);
    int left = 0, right = 0;
    tbb::parallel_invoke([&] { left = flatLines(image, rows, true, false); },
                         [&] { right = flatLines(image, rows, true, true); });
    return {left, rows.y, whole.width - left - right, rows.height};
}

}  // namespace vn
