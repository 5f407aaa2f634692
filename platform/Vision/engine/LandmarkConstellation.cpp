#include "Vision/engine/LandmarkConstellation.h"

#include <cmath>
#include <vector>

namespace vn {
namespace {

// `count` points evenly spaced by arc length along the polyline, both ends kept.
std::vector<cv::Point2d> resample(const std::vector<cv::Point2d>& line, int count) {
    std::vector<double> at{0};
    for (std::size_t i = 1; i < line.size(); ++i) at.push_back(at.back() + cv::norm(line[i] - line[i - 1]));
    std::vector<cv::Point2d> out;
    std::size_t segment = 1;
    for (int k = 0; k < count; ++k) {
        const double target = at.back() * k / (count - 1);
        while (segment + 1 < line.size() && at[segment] < target) ++segment;
        const double length = at[segment] - at[segment - 1];
        const double t = length > 0 ? (target - at[segment - 1]) / length : 0;
        out.push_back(line[segment - 1] + t * (line[segment] - line[segment - 1]));
    }
    return out;
}

}  // namespace

FacePoints76 constellationFrom68(const FacePoints68& m) {
    FacePoints76 p;
    std::size_t n = 0;
    const auto take = [&](int first, int last) {
        for (int i = first; i <= last; ++i) p[n++] = m[std::size_t(i)];
    };
    const auto mean = [&](int first, int last) {
        cv::Point2d sum;
        for (int i = first; i <= last; ++i) sum += m[std::size_t(i)];
        p[n++] = sum / double(last - first + 1);
    };
    const auto brow = [&](int first, int last) {
        for (const cv::Point2d& q : resample(std::vector<cv::Point2d>(m.begin() + first, m.begin() + last + 1), 6))
            p[n++] = q;
    };
    take(36, 41);  // 0-5 left eye
    mean(36, 41);  // 6 left pupil
    take(42, 47);  // 7-12 right eye
    mean(42, 47);  // 13 right pupil
    brow(17, 21);  // 14-19
    brow(22, 26);  // 20-25
    take(27, 29);  // 26-28 nose bridge
    take(31, 31);  // 29
    take(30, 30);  // 30 nose tip
    take(32, 35);  // 31-34
    take(27, 30);  // 35-38 nose crest
    take(48, 59);  // 39-50 outer lips
    take(60, 67);  // 51-58 inner lips
    take(0, 16);   // 59-75 face contour
    return p;
}

}  // namespace vn
